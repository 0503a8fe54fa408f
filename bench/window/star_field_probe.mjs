// The in-page measurement of the star field: the page's own drawing code
// (frontend/src/starField.js, unchanged but for its `export` keywords) draws a
// sky on a canvas of the given size placed over the window, once per animation
// frame as in the app. Each frame's cost is the drawing calls plus reading one
// pixel back, which makes the engine finish rasterizing the frame; the first
// frame paints the whole sky, each later one only what changed (drawStep) (an engine
// that records 2D drawing and rasterizes it later would otherwise look free).
// A second series only watches the animation frames of the app itself, whose
// own star field runs at the window's size: the frame rate the window keeps.

import { readFile } from 'node:fs/promises';
import path from 'node:path';

// `file` may name another version of starField.js, to weigh a change of the
// drawing before making it.
export async function starFieldProbe(repositoryRoot, file = path.join(repositoryRoot, 'frontend', 'src', 'starField.js')) {
  const source = await readFile(file, 'utf8');
  if (/^\s*import\s/m.test(source)) throw new Error('starField.js imports other modules: the probe cannot inline it');
  const body = source.replace(/^export\s+/gm, '');
  // An async function of (width, height, frames) giving, in milliseconds,
  // { frames, cost: { mean, median, p95, max }, interval: {...}, timerStep }.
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
  const ctx = canvas.getContext('2d', { alpha: false });
  const sky = { stars: makeStars(width, height, random), glows: makeGlows(width, height), shootingStars: [], frame: 0 };
  // As in the app: the unchanging backdrop is painted once into a canvas of
  // its own, which each frame copies.
  const backdrop = document.createElement('canvas');
  backdrop.width = width;
  backdrop.height = height;
  paintBackdrop(backdrop.getContext('2d', { alpha: false }), sky, width, height);
  sky.backdrop = backdrop;

  // The smallest step of the clock, to judge the figures.
  let timerStep = Infinity;
  const begin = performance.now();
  for (let last = begin; last - begin < 20 || timerStep === Infinity;) {
    const now = performance.now();
    if (now > last) {
      timerStep = Math.min(timerStep, now - last);
      last = now;
    }
  }

  // frames animation frames, each one timed: drawFrame plus the read-back.
  const costs = await new Promise((resolve) => {
    const times = [];
    const frame = () => {
      const start = performance.now();
      // As in the app: the whole sky once, then only what changed.
      if (times.length === 0) drawFrame(ctx, sky, width, height, random);
      else drawStep(ctx, sky, width, height, random);
      ctx.getImageData(0, 0, 1, 1);
      times.push(performance.now() - start);
      if (times.length < frames) requestAnimationFrame(frame);
      else resolve(times);
    };
    requestAnimationFrame(frame);
  });
  canvas.remove();

  // Then the times between frames with nothing but the app itself running:
  // its own star field, drawn at the window's size, sets the rate.
  const intervals = await new Promise((resolve) => {
    const times = [];
    let previous = null;
    const frame = (timestamp) => {
      if (previous !== null) times.push(timestamp - previous);
      previous = timestamp;
      if (times.length < frames) requestAnimationFrame(frame);
      else resolve(times);
    };
    requestAnimationFrame(frame);
  });

  const summary = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return {
      mean: values.reduce((sum, t) => sum + t, 0) / values.length,
      median: sorted[Math.floor(sorted.length / 2)],
      p95: sorted[Math.ceil(0.95 * sorted.length) - 1],
      max: sorted[sorted.length - 1],
    };
  };
  return { frames, cost: summary(costs), interval: summary(intervals), timerStep };
}`;
}
