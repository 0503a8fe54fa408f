// Decides whether the page's animations play. They stop while the window is
// hidden or minimised (the document is hidden), while it has lost the focus,
// after a minute without input, and for users who asked the system for
// reduced motion; they resume at the next input or when the window is shown
// or focused again. A resting window then costs nothing to draw.

export const IDLE_MS = 60_000;

// Input that counts as the user being there.
export const INPUT_EVENTS = ['pointerdown', 'pointermove', 'keydown', 'wheel', 'touchstart'];

const REDUCED_MOTION = '(prefers-reduced-motion: reduce)';

// Starts watching; onChange(moving) is called once at once and then at each
// change. Returns a function that stops watching.
export function watchMotion({ win = window, doc = document, idleMs = IDLE_MS, onChange }) {
  const reduced = typeof win.matchMedia === 'function' ? win.matchMedia(REDUCED_MOTION) : null;
  // The window starts focused: a window that never had the focus (no window
  // manager) would otherwise never animate.
  const state = { focused: true, idle: false };
  let moving = null;
  let idleTimer = 0;

  const update = () => {
    const next = !(reduced?.matches ?? false) && doc.visibilityState !== 'hidden' && state.focused && !state.idle;
    if (next !== moving) {
      moving = next;
      onChange(next);
    }
  };

  const restartIdleTimer = () => {
    win.clearTimeout(idleTimer);
    idleTimer = win.setTimeout(() => {
      state.idle = true;
      update();
    }, idleMs);
  };

  const onInput = () => {
    state.idle = false;
    state.focused = true;
    restartIdleTimer();
    update();
  };
  const onFocus = () => onInput();
  const onBlur = () => {
    state.focused = false;
    update();
  };
  const onVisibility = () => {
    if (doc.visibilityState !== 'hidden') onInput();
    else update();
  };

  for (const name of INPUT_EVENTS) win.addEventListener(name, onInput, { capture: true, passive: true });
  win.addEventListener('focus', onFocus);
  win.addEventListener('blur', onBlur);
  doc.addEventListener('visibilitychange', onVisibility);
  reduced?.addEventListener?.('change', update);
  restartIdleTimer();
  update();

  return () => {
    win.clearTimeout(idleTimer);
    for (const name of INPUT_EVENTS) win.removeEventListener(name, onInput, { capture: true });
    win.removeEventListener('focus', onFocus);
    win.removeEventListener('blur', onBlur);
    doc.removeEventListener('visibilitychange', onVisibility);
    reduced?.removeEventListener?.('change', update);
  };
}
