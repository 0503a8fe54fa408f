import { useEffect, useRef } from 'react';
import { drawFrame, makeGlows, makeStars } from '../starField.js';

export default function StarField() {
  const canvasRef = useRef(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas.getContext('2d');
    if (!ctx) return undefined;

    // The drawing buffer is the window's size in CSS pixels, unscaled.
    const fitToWindow = () => {
      canvas.width = window.innerWidth;
      canvas.height = window.innerHeight;
    };
    fitToWindow();
    window.addEventListener('resize', fitToWindow);

    const sky = {
      stars: makeStars(canvas.width, canvas.height, Math.random),
      glows: makeGlows(canvas.width, canvas.height),
      shootingStars: [],
      frame: 0,
    };

    let frameId = 0;
    const frame = () => {
      drawFrame(ctx, sky, canvas.width, canvas.height, Math.random);
      frameId = requestAnimationFrame(frame);
    };
    frame();

    return () => {
      cancelAnimationFrame(frameId);
      window.removeEventListener('resize', fitToWindow);
    };
  }, []);

  return <canvas id="star-canvas" ref={canvasRef} aria-hidden="true" />;
}
