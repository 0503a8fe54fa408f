// The star field's model and drawing, kept apart from React. Every function
// that needs chance takes a random source (a function returning a number in
// [0, 1)), so that a fixed source gives a fixed sky.

export const STAR_COUNT = 220;
export const SHOOTING_STAR_EVERY = 180; // frames between two chances
export const SHOOTING_STAR_CHANCE = 0.6;

const ORANGE = '#FF6B1A';
const BLUE = '#5B8FFF';
const WHITE = '#FFFFFF';

export function makeStar(w, h, random) {
  const star = {
    x: random() * w,
    y: random() * h,
    radius: 0.2 + 1.5 * random(),
    opacity: 0.15 + 0.7 * random(),
    twinkleSpeed: 0.001 + 0.004 * random(),
    phase: Math.PI * 2 * random(),
  };
  if (random() < 0.06) star.color = ORANGE;
  else if (random() < 0.08) star.color = BLUE;
  else star.color = WHITE;
  return star;
}

export function makeStars(w, h, random, count = STAR_COUNT) {
  return Array.from({ length: count }, () => makeStar(w, h, random));
}

export function makeGlows(w, h) {
  return [
    { x: 0.15 * w, y: 0.25 * h, radius: 180, color: 'rgba(30,111,255,0.04)' },
    { x: 0.8 * w, y: 0.15 * h, radius: 220, color: 'rgba(255,107,26,0.04)' },
    { x: 0.5 * w, y: 0.75 * h, radius: 250, color: 'rgba(30,111,255,0.03)' },
    { x: 0.1 * w, y: 0.8 * h, radius: 150, color: 'rgba(255,107,26,0.03)' },
    { x: 0.9 * w, y: 0.65 * h, radius: 170, color: 'rgba(91,143,255,0.03)' },
  ];
}

export function makeShootingStar(w, h, random) {
  return {
    x: random() * 0.7 * w,
    y: random() * 0.4 * h,
    length: 60 + 120 * random(),
    speed: 4 + 6 * random(),
    angle: Math.PI / 6 + (random() - 0.5) * 0.3,
    opacity: 1,
    life: 0,
    maxLife: 30 + 40 * random(),
  };
}

// A star's opacity on a frame; may fall below 0 or rise above 1.
export const starAlpha = (star, frame) => star.opacity + 0.25 * Math.sin(frame * star.twinkleSpeed + star.phase);

export const clamp01 = (a) => Math.min(1, Math.max(0, a));

// Drops spent shooting stars and moves the rest one frame on. Returns the
// shooting stars still alive, in list order.
export function advanceShootingStars(list) {
  const alive = list.filter((s) => s.life < s.maxLife);
  for (const s of alive) {
    s.life += 1;
    s.x += Math.cos(s.angle) * s.speed;
    s.y += Math.sin(s.angle) * s.speed;
    s.opacity = 1 - s.life / s.maxLife;
  }
  return alive;
}

function fillCircle(ctx, x, y, radius) {
  ctx.beginPath();
  ctx.arc(x, y, radius, 0, Math.PI * 2);
  ctx.fill();
}

// The parts of the sky that never change between frames: the background
// gradient and the glows. The star field paints them once into a canvas of its
// own (sky.backdrop) and copies that canvas on each frame.
export function paintBackdrop(ctx, sky, w, h) {
  ctx.clearRect(0, 0, w, h);

  const background = ctx.createRadialGradient(0.5 * w, 0.3 * h, 0, 0.5 * w, 0.3 * h, 0.8 * w);
  background.addColorStop(0, '#0A0F20');
  background.addColorStop(1, '#050810');
  ctx.fillStyle = background;
  ctx.fillRect(0, 0, w, h);

  for (const glow of sky.glows) {
    const g = ctx.createRadialGradient(glow.x, glow.y, 0, glow.x, glow.y, glow.radius);
    g.addColorStop(0, glow.color);
    g.addColorStop(1, 'transparent');
    ctx.fillStyle = g;
    fillCircle(ctx, glow.x, glow.y, glow.radius);
  }
}

// One frame of time (a 60th of a second): a shooting star may start, the
// living ones move on.
function advanceSky(sky, w, h, random) {
  if (sky.frame % SHOOTING_STAR_EVERY === 0 && random() < SHOOTING_STAR_CHANCE) {
    sky.shootingStars.push(makeShootingStar(w, h, random));
  }
  sky.shootingStars = advanceShootingStars(sky.shootingStars);
}

// Draws the sky and moves it on by `steps` frames of time, so that a caller
// drawing less often than 60 times a second keeps the sky's own pace. `sky`
// holds stars, glows, shootingStars, frame and, once painted, backdrop; w and
// h are the canvas size now.
export function drawFrame(ctx, sky, w, h, random, steps = 1) {
  if (sky.backdrop) ctx.drawImage(sky.backdrop, 0, 0, w, h);
  else paintBackdrop(ctx, sky, w, h);

  for (const star of sky.stars) drawStar(ctx, star, sky.frame);
  ctx.globalAlpha = 1;

  for (let step = 0; step < steps; step += 1) {
    if (step > 0) sky.frame += 1;
    advanceSky(sky, w, h, random);
  }
  for (const s of sky.shootingStars) {
    if (s.opacity <= 0) continue;
    drawTrail(ctx, s);
    ctx.globalAlpha = 1;
  }

  sky.frame += 1;
}

// How long to wait before the next frame: the eye needs 30 frames a second
// for a shooting star's flight, while the twinkling alone changes so slowly
// that 10 a second show it as smoothly.
export const SHOOTING_FRAME_MS = 1000 / 30;
export const TWINKLE_FRAME_MS = 1000 / 10;
export const frameDelay = (sky) => (sky.shootingStars.length > 0 ? SHOOTING_FRAME_MS : TWINKLE_FRAME_MS);

// Frames of time (60ths of a second) since the last drawing; at most a
// second's worth, so that a window coming back from a pause does not race.
export const stepsFor = (elapsedMs) => Math.min(60, Math.max(1, Math.round(elapsedMs / (1000 / 60))));

// ---------- drawing only what changed ----------
//
// A page drawn without compositing repaints, for each change of the canvas,
// everything that lies over the changed area. So a frame after the first
// changes one small area only: while shooting stars fly, the area their
// trails cover (before and after the step); otherwise one horizontal band of
// the sky, in turn, where the stars twinkle on.

export const BANDS = 8;

const unite = (a, b) => {
  if (!a) return b;
  if (!b) return a;
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
};

// The rectangle a shooting star's trail covers, with a margin for its width.
export function trailBounds(s) {
  const tailX = s.x - Math.cos(s.angle) * s.length;
  const tailY = s.y - Math.sin(s.angle) * s.length;
  const x = Math.floor(Math.min(s.x, tailX)) - 2;
  const y = Math.floor(Math.min(s.y, tailY)) - 2;
  return { x, y, w: Math.ceil(Math.max(s.x, tailX)) + 2 - x, h: Math.ceil(Math.max(s.y, tailY)) + 2 - y };
}

function drawStar(ctx, star, frame) {
  const a = starAlpha(star, frame);
  ctx.fillStyle = star.color;
  ctx.globalAlpha = clamp01(a);
  fillCircle(ctx, star.x, star.y, star.radius);
  if (star.radius > 1.2) {
    ctx.globalAlpha = clamp01(0.3 * a);
    fillCircle(ctx, star.x, star.y, star.radius * 2.5);
  }
}

function drawTrail(ctx, s) {
  const tailX = s.x - Math.cos(s.angle) * s.length;
  const tailY = s.y - Math.sin(s.angle) * s.length;
  const trail = ctx.createLinearGradient(s.x, s.y, tailX, tailY);
  trail.addColorStop(0, `rgba(255,255,255,${s.opacity})`);
  trail.addColorStop(0.3, `rgba(200,210,255,${s.opacity * 0.5})`);
  trail.addColorStop(1, 'transparent');
  ctx.globalAlpha = s.opacity;
  ctx.strokeStyle = trail;
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  ctx.moveTo(s.x, s.y);
  ctx.lineTo(tailX, tailY);
  ctx.stroke();
}

// Paints the sky inside `rect` only (clipped to it): the backdrop, the stars
// that reach into it and the trails that cross it. Needs sky.backdrop.
export function paintRegion(ctx, sky, rect) {
  const { x, y, w, h } = rect;
  ctx.save();
  ctx.beginPath();
  ctx.rect(x, y, w, h);
  ctx.clip();
  ctx.drawImage(sky.backdrop, x, y, w, h, x, y, w, h);
  for (const star of sky.stars) {
    const reach = star.radius * 2.5;
    if (star.x + reach < x || star.x - reach > x + w || star.y + reach < y || star.y - reach > y + h) continue;
    drawStar(ctx, star, sky.frame);
  }
  for (const s of sky.shootingStars) {
    if (s.opacity > 0) drawTrail(ctx, s);
  }
  ctx.globalAlpha = 1;
  ctx.restore();
}

// One frame after the first (drawFrame): moves the sky on by `steps` frames
// of time and repaints only what changed. Returns the rectangle repainted.
export function drawStep(ctx, sky, w, h, random, steps = 1) {
  let area = null;
  for (const s of sky.shootingStars) area = unite(area, trailBounds(s));
  for (let step = 0; step < steps; step += 1) {
    advanceSky(sky, w, h, random);
    sky.frame += 1;
  }
  for (const s of sky.shootingStars) area = unite(area, trailBounds(s));
  if (!area) {
    const band = (sky.band ?? 0) % BANDS;
    sky.band = band + 1;
    const top = Math.floor((band * h) / BANDS);
    area = { x: 0, y: top, w, h: Math.floor(((band + 1) * h) / BANDS) - top };
  }
  paintRegion(ctx, sky, area);
  return area;
}
