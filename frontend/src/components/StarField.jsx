import { useEffect, useRef } from 'react';
import { drawFrame, drawStep, frameDelay, makeGlows, makeStars, paintBackdrop, stepsFor } from '../starField.js';

// The animated sky behind the page. It draws only as often as the eye needs
// (frameDelay), copies its unchanging backdrop from a canvas of its own,
// repaints only the part of the sky that changed (drawStep), and
// stops drawing while `moving` is false; a still sky stays on screen then.
export default function StarField({ moving = true }) {
  const canvasRef = useRef(null);
  const skyRef = useRef(null);

  // The sky and its size follow the window; one frame is drawn at once.
  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas.getContext('2d', { alpha: false });
    if (!ctx) return undefined;

    const sky = {
      stars: [],
      glows: [],
      shootingStars: [],
      frame: 0,
      backdrop: null,
      ctx,
    };
    // The drawing buffer is the window's size in CSS pixels, unscaled.
    const fitToWindow = () => {
      canvas.width = window.innerWidth;
      canvas.height = window.innerHeight;
      sky.glows = makeGlows(canvas.width, canvas.height);
      const backdrop = document.createElement('canvas');
      backdrop.width = canvas.width;
      backdrop.height = canvas.height;
      const backdropCtx = backdrop.getContext('2d', { alpha: false });
      if (backdropCtx) {
        paintBackdrop(backdropCtx, sky, canvas.width, canvas.height);
        sky.backdrop = backdrop;
      }
      drawFrame(ctx, sky, canvas.width, canvas.height, Math.random, 1);
    };
    sky.stars = makeStars(window.innerWidth, window.innerHeight, Math.random);
    fitToWindow();
    window.addEventListener('resize', fitToWindow);
    skyRef.current = sky;
    return () => {
      window.removeEventListener('resize', fitToWindow);
      skyRef.current = null;
    };
  }, []);

  // While moving: a frame after each delay, the sky moved on by the time
  // that passed. A timer sets the pace and the next animation frame draws,
  // so the page is not woken 60 times a second for nothing.
  useEffect(() => {
    const sky = skyRef.current;
    if (!moving || !sky) return undefined;
    const canvas = canvasRef.current;
    let timer = 0;
    let frameId = 0;
    let last = performance.now();
    const draw = (now) => {
      // The whole sky once it has its backdrop; after that only what changed.
      if (sky.backdrop) drawStep(sky.ctx, sky, canvas.width, canvas.height, Math.random, stepsFor(now - last));
      else drawFrame(sky.ctx, sky, canvas.width, canvas.height, Math.random, stepsFor(now - last));
      last = now;
      schedule();
    };
    const schedule = () => {
      timer = setTimeout(() => {
        frameId = requestAnimationFrame(draw);
      }, frameDelay(sky));
    };
    schedule();
    return () => {
      clearTimeout(timer);
      cancelAnimationFrame(frameId);
    };
  }, [moving]);

  return <canvas id="star-canvas" ref={canvasRef} aria-hidden="true" />;
}
