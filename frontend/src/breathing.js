// The page's slow, endless animations (the logo's breathing glow, the ready
// dots' pulse) driven ten times a second instead of by CSS animations, which
// the engine would serve 60 times a second: without compositing each of those
// frames is a repaint. Each element's look is one custom property that the
// style sheet turns into an opacity.

export const BREATH_MS = 100;

// [selector, custom property, period in ms, value at a phase in [0, 1)]
export const BREATHS = [
  // 0 -> 1 -> 0, eased: the wide glow fades in and out.
  ['.glow-orange', '--glow', 2500, (p) => (1 - Math.cos(2 * Math.PI * p)) / 2],
  // 1 -> 0.5 -> 1.
  ['.animate-pulse-slow', '--pulse', 3000, (p) => 1 - (1 - Math.cos(2 * Math.PI * p)) / 4],
];

// Sets every breathing element's property for the time `now` (ms).
export function breathe(doc, now) {
  for (const [selector, property, period, value] of BREATHS) {
    const text = value((now % period) / period).toFixed(3);
    for (const element of doc.querySelectorAll(selector)) element.style.setProperty(property, text);
  }
}

// Breathes until the returned function is called.
export function startBreathing({ win = window, doc = document } = {}) {
  const timer = win.setInterval(() => breathe(doc, win.performance.now()), BREATH_MS);
  breathe(doc, win.performance.now());
  return () => win.clearInterval(timer);
}
