// The in-page measurement of the star field: the page's own drawing code
// (frontend/src/starField.js, unchanged but for its `export` keywords) draws a
// sky on a canvas of the given size placed over the window, once per animation
// frame as in the app, and each frame's cost is timed: the drawing calls plus
// reading one pixel back, which makes the engine finish rasterizing the frame
// (engines that record 2D drawing and rasterize later would otherwise look free).

import { readFile } from 'node:fs/promises';
import path from 'node:path';

export async function starFieldProbe(repositoryRoot) {
  const source = await readFile(path.join(repositoryRoot, 'frontend', 'src', 'starField.js'), 'utf8');
  if (/^\s*import\s/m.test(source)) throw new Error('starField.js imports other modules: the probe cannot inline it');
  const body = source.replace(/^export\s+/gm, '');
  // An async function of (width, height, frames) giving
  // { frames, mean, p95, max, timerStep } in milliseconds.
  return `async (width, height, frames) => {
${body}
  // A seeded generator (mulberry32): both engines draw the same sky and the
  // same shooting stars.
  const seeded = (seed) => {
    let a = seed >>> 0;
    return () => {
      a = (a + 0x6d2b79f5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  };
  const random = seeded(20240611);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.style.cssText = 'position:fixed;left:0;top:0;z-index:2147483647;pointer-events:none';
  document.body.appendChild(canvas);
  const ctx = canvas.getContext('2d');
  const sky = { stars: makeStars(width, height, random), glows: makeGlows(width, height), shootingStars: [], frame: 0 };

  // The smallest step of the clock, to judge the figures.
  let timerStep = Infinity;
  for (let i = 0, last = performance.now(); i < 2000; i += 1) {
    const now = performance.now();
    if (now > last) timerStep = Math.min(timerStep, now - last);
    last = now;
  }

  const times = [];
  await new Promise((resolve) => {
    const frame = () => {
      const start = performance.now();
      drawFrame(ctx, sky, width, height, random);
      ctx.getImageData(0, 0, 1, 1);
      times.push(performance.now() - start);
      if (times.length < frames) requestAnimationFrame(frame);
      else resolve();
    };
    requestAnimationFrame(frame);
  });
  canvas.remove();
  const sorted = [...times].sort((a, b) => a - b);
  return {
    frames: times.length,
    mean: times.reduce((sum, t) => sum + t, 0) / times.length,
    p95: sorted[Math.ceil(0.95 * sorted.length) - 1],
    max: sorted[sorted.length - 1],
    timerStep,
  };
}`;
}
