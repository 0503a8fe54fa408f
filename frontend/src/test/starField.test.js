import { describe, expect, it } from 'vitest';
import {
  advanceShootingStars,
  BANDS,
  drawFrame,
  drawStep,
  frameDelay,
  makeGlows,
  makeShootingStar,
  makeStar,
  makeStars,
  paintBackdrop,
  SHOOTING_FRAME_MS,
  stepsFor,
  trailBounds,
  TWINKLE_FRAME_MS,
} from '../starField.js';

// A small seeded generator (mulberry32): the same seed gives the same sky.
function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Returns the given numbers in turn, then 0.99 for ever.
const script = (...values) => {
  let i = 0;
  return () => (i < values.length ? values[i++] : 0.99);
};

// A 2D context that records what is drawn.
function recordingContext() {
  const calls = [];
  const gradient = (kind, args) => {
    const g = { kind, args, stops: [] };
    g.addColorStop = (at, color) => g.stops.push([at, color]);
    return g;
  };
  const ctx = {
    calls,
    globalAlpha: 1,
    clearRect: (...a) => calls.push(['clearRect', ...a]),
    fillRect: (...a) => calls.push(['fillRect', ...a]),
    beginPath: () => {},
    arc: (x, y, r) => calls.push(['arc', x, y, r, ctx.globalAlpha, ctx.fillStyle]),
    fill: () => {},
    moveTo: (x, y) => calls.push(['moveTo', x, y]),
    lineTo: (x, y) => calls.push(['lineTo', x, y]),
    stroke: () => calls.push(['stroke', ctx.globalAlpha, ctx.strokeStyle]),
    createRadialGradient: (...a) => gradient('radial', a),
    createLinearGradient: (...a) => gradient('linear', a),
    drawImage: (image, ...a) => calls.push(['drawImage', image, ...a]),
  };
  return ctx;
}

const emptySky = (extra = {}) => ({ stars: [], glows: [], shootingStars: [], frame: 1, ...extra });

describe('stars', () => {
  it('split 6 % orange, 7.52 % blue, 86.48 % white, radii in [0.2, 1.7)', () => {
    const stars = makeStars(1000, 800, seeded(7), 200000);
    const share = (c) => stars.filter((s) => s.color === c).length / stars.length;
    expect(share('#FF6B1A')).toBeCloseTo(0.06, 2);
    expect(share('#5B8FFF')).toBeCloseTo(0.0752, 2);
    expect(share('#FFFFFF')).toBeCloseTo(0.8648, 2);
    const lowest = (key) => stars.reduce((m, s) => Math.min(m, s[key]), Infinity);
    const highest = (key) => stars.reduce((m, s) => Math.max(m, s[key]), -Infinity);
    expect(lowest('radius')).toBeGreaterThanOrEqual(0.2);
    expect(highest('radius')).toBeLessThan(1.7);
    expect(highest('x')).toBeLessThan(1000);
    expect(highest('y')).toBeLessThan(800);
  });

  it.each([
    { draws: [0.05], color: '#FF6B1A' },
    { draws: [0.06, 0.07], color: '#5B8FFF' },
    { draws: [0.06, 0.08], color: '#FFFFFF' },
  ])('colour draws $draws give $color', ({ draws, color }) => {
    expect(makeStar(100, 100, script(0, 0, 0, 0, 0, 0, ...draws)).color).toBe(color);
  });

  it('takes its fields from the draws in order', () => {
    const star = makeStar(200, 100, script(0.5, 0.25, 1 / 3, 0.5, 0.25, 0.5, 0.9, 0.9));
    expect(star.x).toBe(100);
    expect(star.y).toBe(25);
    expect(star.radius).toBeCloseTo(0.7);
    expect(star.opacity).toBeCloseTo(0.5);
    expect(star.twinkleSpeed).toBeCloseTo(0.002);
    expect(star.phase).toBeCloseTo(Math.PI);
  });

  it('draws a halo only above radius 1.2, and no negative opacity', () => {
    const small = { x: 1, y: 1, radius: 1.2, opacity: 0.15, twinkleSpeed: 0, phase: -Math.PI / 2, color: '#FFFFFF' };
    const large = { ...small, x: 2, radius: 1.5, opacity: 0.5, phase: Math.PI / 2 };
    const ctx = recordingContext();
    drawFrame(ctx, emptySky({ stars: [small, large] }), 10, 10, () => 0.99);
    const arcs = ctx.calls.filter((c) => c[0] === 'arc');
    expect(arcs).toEqual([
      ['arc', 1, 1, 1.2, 0, '#FFFFFF'],
      ['arc', 2, 1, 1.5, 0.75, '#FFFFFF'],
      ['arc', 2, 1, 3.75, expect.closeTo(0.225), '#FFFFFF'],
    ]);
    expect(ctx.globalAlpha).toBe(1);
  });
});

describe('frame', () => {
  it('paints the background over the current size while stars and glows keep their places', () => {
    const sky = { stars: makeStars(400, 300, seeded(1), 3), glows: makeGlows(400, 300), shootingStars: [], frame: 1 };
    const places = (ctx) => ctx.calls.filter((c) => c[0] === 'arc').map((c) => [c[1], c[2]]);
    const before = recordingContext();
    drawFrame(before, sky, 400, 300, () => 0.99);
    const after = recordingContext();
    drawFrame(after, sky, 800, 600, () => 0.99);
    expect(after.calls[0]).toEqual(['clearRect', 0, 0, 800, 600]);
    expect(after.calls[1]).toEqual(['fillRect', 0, 0, 800, 600]);
    expect(places(after)).toEqual(places(before));
    expect(sky.glows[4]).toEqual({ x: 360, y: 195, radius: 170, color: 'rgba(91,143,255,0.03)' });
    expect(sky.frame).toBe(3);
  });

  it.each([
    { frame: 0, draw: 0.59, made: 1 },
    { frame: 0, draw: 0.6, made: 0 },
    { frame: 180, draw: 0.1, made: 1 },
    { frame: 179, draw: 0.1, made: 0 },
  ])('frame $frame with draw $draw makes $made shooting star', ({ frame, draw, made }) => {
    const sky = emptySky({ frame });
    drawFrame(recordingContext(), sky, 1000, 500, script(draw, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5));
    expect(sky.shootingStars).toHaveLength(made);
  });
});

describe('shooting stars', () => {
  it('starts within the canvas at the given size, heading right and down', () => {
    const s = makeShootingStar(1000, 500, script(0.5, 0.5, 0.5, 0.5, 0, 0.5));
    expect(s).toMatchObject({ x: 350, y: 100, length: 120, speed: 7, opacity: 1, life: 0, maxLife: 50 });
    expect(s.angle).toBeCloseTo(Math.PI / 6 - 0.15);
  });

  it.each([{ maxLife: 30.5 }, { maxLife: 30 }, { maxLife: 69.99 }])(
    'with maximum life $maxLife moves on ⌈M⌉ frames, shows on ⌈M⌉ - 1, then leaves',
    ({ maxLife }) => {
      let list = [{ x: 0, y: 0, length: 60, speed: 4, angle: 0, opacity: 1, life: 0, maxLife }];
      const lives = [];
      const opacities = [];
      while (list.length > 0) {
        list = advanceShootingStars(list);
        if (list.length) {
          lives.push(list[0].life);
          opacities.push(list[0].opacity);
        }
      }
      const frames = Math.ceil(maxLife);
      expect(lives).toEqual(Array.from({ length: frames }, (_, i) => i + 1));
      expect(opacities.at(-1)).toBeLessThanOrEqual(0);
      expect(opacities.slice(0, -1).every((o) => o > 0)).toBe(true);
    },
  );

  it('strokes from the head back along its angle with a fading gradient', () => {
    const star = { x: 0, y: 0, length: 100, speed: 10, angle: 0, opacity: 1, life: 0, maxLife: 4 };
    const ctx = recordingContext();
    drawFrame(ctx, emptySky({ shootingStars: [star] }), 500, 500, () => 0.99);
    const stroke = ctx.calls.find((c) => c[0] === 'stroke');
    expect(ctx.calls.filter((c) => c[0] === 'moveTo' || c[0] === 'lineTo')).toEqual([
      ['moveTo', 10, 0],
      ['lineTo', -90, 0],
    ]);
    expect(stroke[1]).toBe(0.75);
    expect(stroke[2].args).toEqual([10, 0, -90, 0]);
    expect(stroke[2].stops).toEqual([
      [0, 'rgba(255,255,255,0.75)'],
      [0.3, 'rgba(200,210,255,0.375)'],
      [1, 'transparent'],
    ]);
    expect(ctx.globalAlpha).toBe(1);
  });

  it('draws nothing once its opacity is spent', () => {
    const star = { x: 0, y: 0, length: 100, speed: 10, angle: 0, opacity: 0.1, life: 3, maxLife: 4 };
    const ctx = recordingContext();
    const sky = emptySky({ shootingStars: [star] });
    drawFrame(ctx, sky, 500, 500, () => 0.99);
    expect(ctx.calls.some((c) => c[0] === 'stroke')).toBe(false);
    drawFrame(recordingContext(), sky, 500, 500, () => 0.99);
    expect(sky.shootingStars).toHaveLength(0);
  });
});

describe('drawing less often than 60 times a second', () => {
  it('copies a painted backdrop instead of painting the gradients again', () => {
    const sky = { stars: makeStars(400, 300, seeded(2), 3), glows: makeGlows(400, 300), shootingStars: [], frame: 1 };
    const layer = recordingContext();
    paintBackdrop(layer, sky, 400, 300);
    expect(layer.calls.filter((c) => c[0] === 'arc')).toHaveLength(5);
    sky.backdrop = { canvas: 'backdrop' };
    const ctx = recordingContext();
    drawFrame(ctx, sky, 400, 300, () => 0.99);
    expect(ctx.calls[0]).toEqual(['drawImage', sky.backdrop, 0, 0, 400, 300]);
    expect(ctx.calls.filter((c) => c[0] === 'fillRect' || c[0] === 'clearRect')).toEqual([]);
    expect(ctx.calls.filter((c) => c[0] === 'arc')).toHaveLength(3 + sky.stars.filter((s) => s.radius > 1.2).length);
  });

  it('moves a shooting star as far in one frame of 4 steps as in 4 frames', () => {
    const star = () => ({ x: 0, y: 0, length: 60, speed: 5, angle: 0, opacity: 1, life: 0, maxLife: 40 });
    const once = emptySky({ frame: 1, shootingStars: [star()] });
    drawFrame(recordingContext(), once, 500, 500, () => 0.99, 4);
    const often = emptySky({ frame: 1, shootingStars: [star()] });
    for (let i = 0; i < 4; i += 1) drawFrame(recordingContext(), often, 500, 500, () => 0.99);
    expect(once.shootingStars).toEqual(often.shootingStars);
    expect(once.frame).toBe(5);
    expect(once.shootingStars[0].x).toBe(20);
  });

  it('gives a shooting star its chance on the frame it falls on, even inside a long step', () => {
    const sky = emptySky({ frame: 178 });
    drawFrame(recordingContext(), sky, 500, 500, script(0.1, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5), 6);
    expect(sky.shootingStars).toHaveLength(1);
    expect(sky.frame).toBe(184);
  });

  it.each([
    { elapsed: 0, steps: 1 },
    { elapsed: 16.7, steps: 1 },
    { elapsed: 100, steps: 6 },
    { elapsed: 60_000, steps: 60 },
  ])('$elapsed ms later moves the sky $steps frames', ({ elapsed, steps }) => {
    expect(stepsFor(elapsed)).toBe(steps);
  });

  it('draws 30 times a second while a shooting star flies, 10 times otherwise', () => {
    expect(frameDelay(emptySky())).toBe(TWINKLE_FRAME_MS);
    expect(frameDelay(emptySky({ shootingStars: [makeShootingStar(10, 10, () => 0.5)] }))).toBe(SHOOTING_FRAME_MS);
    expect(SHOOTING_FRAME_MS).toBeCloseTo(33.3, 1);
    expect(TWINKLE_FRAME_MS).toBe(100);
  });
});

describe('repainting only what changed', () => {
  const clipsOf = (ctx) => ctx.calls.filter((c) => c[0] === 'rect').map((c) => c.slice(1));
  const clippingContext = () => {
    const ctx = recordingContext();
    Object.assign(ctx, {
      save: () => {},
      restore: () => {},
      clip: () => {},
      rect: (...a) => ctx.calls.push(['rect', ...a]),
    });
    return ctx;
  };

  it('repaints the bands of the sky in turn while no shooting star flies, with only the stars that reach in', () => {
    const stars = [
      { ...makeStar(800, 400, () => 0.5), x: 100, y: 10, radius: 1 },
      { ...makeStar(800, 400, () => 0.5), x: 300, y: 52, radius: 1.6 },
      { ...makeStar(800, 400, () => 0.5), x: 500, y: 200, radius: 1 },
    ];
    const sky = emptySky({ stars, backdrop: { canvas: 'backdrop' }, frame: 1 });
    const areas = [];
    for (let i = 0; i < BANDS + 1; i += 1) {
      const ctx = clippingContext();
      areas.push(drawStep(ctx, sky, 800, 400, () => 0.99));
      if (i === 0) {
        expect(clipsOf(ctx)).toEqual([[0, 0, 800, 50]]);
        expect(ctx.calls.find((c) => c[0] === 'drawImage')).toEqual(['drawImage', sky.backdrop, 0, 0, 800, 50, 0, 0, 800, 50]);
        // The first star and the halo of the second (4 px into the band).
        expect(ctx.calls.filter((c) => c[0] === 'arc').map((c) => [c[1], c[2]])).toEqual([[100, 10], [300, 52], [300, 52]]);
      }
    }
    expect(areas.map((a) => a.y)).toEqual([0, 50, 100, 150, 200, 250, 300, 350, 0]);
    expect(sky.frame).toBe(1 + BANDS + 1);
  });

  it('repaints where a shooting star was and is, not a band, while one flies', () => {
    const star = { x: 200, y: 100, length: 60, speed: 10, angle: 0, opacity: 1, life: 0, maxLife: 40 };
    const sky = emptySky({ shootingStars: [star], backdrop: {}, frame: 1 });
    const ctx = clippingContext();
    const area = drawStep(ctx, sky, 800, 400, () => 0.99, 2);
    // Before: x 140..200; after two steps: x 160..220; 2 px margins.
    expect(area).toEqual({ x: 138, y: 98, w: 84, h: 4 });
    expect(clipsOf(ctx)).toEqual([[138, 98, 84, 4]]);
    expect(ctx.calls.filter((c) => c[0] === 'stroke')).toHaveLength(1);
    expect(trailBounds(sky.shootingStars[0])).toEqual({ x: 158, y: 98, w: 64, h: 4 });
  });
});
