import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { IDLE_MS, watchMotion } from '../motion.js';

// A window with a reduced-motion preference that the test can change.
function fakeMatchMedia(initial) {
  const query = new EventTarget();
  query.matches = initial;
  const set = (value) => {
    query.matches = value;
    query.dispatchEvent(new Event('change'));
  };
  return { matchMedia: () => query, set };
}

let visibility;
beforeEach(() => {
  vi.useFakeTimers();
  visibility = 'visible';
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => visibility });
});
afterEach(() => {
  delete document.visibilityState;
});

function start(reduced = false) {
  const media = fakeMatchMedia(reduced);
  window.matchMedia = media.matchMedia;
  const changes = [];
  const stop = watchMotion({ onChange: (moving) => changes.push(moving) });
  return { changes, stop, media };
}

const fire = (target, name) => target.dispatchEvent(new Event(name));
const hide = (state) => {
  visibility = state;
  fire(document, 'visibilitychange');
};

describe('motion', () => {
  it.each([
    ['the window is hidden or minimised', () => hide('hidden'), () => hide('visible')],
    ['the window loses the focus', () => fire(window, 'blur'), () => fire(window, 'focus')],
    ['a key is pressed after a blur', () => fire(window, 'blur'), () => fire(window, 'keydown')],
    ['nothing happens for a minute', () => vi.advanceTimersByTime(IDLE_MS), () => fire(window, 'pointermove')],
  ])('stops when %s, and resumes', (_, pause, resume) => {
    const { changes, stop } = start();
    expect(changes).toEqual([true]);
    pause();
    expect(changes).toEqual([true, false]);
    resume();
    expect(changes).toEqual([true, false, true]);
    stop();
  });

  it('counts the minute from the last input', () => {
    const { changes, stop } = start();
    vi.advanceTimersByTime(IDLE_MS - 1);
    fire(window, 'wheel');
    vi.advanceTimersByTime(IDLE_MS - 1);
    expect(changes).toEqual([true]);
    vi.advanceTimersByTime(1);
    expect(changes).toEqual([true, false]);
    stop();
  });

  it('never moves for a user who asked for reduced motion, and follows a change of mind', () => {
    const { changes, stop, media } = start(true);
    fire(window, 'keydown');
    expect(changes).toEqual([false]);
    media.set(false);
    expect(changes).toEqual([false, true]);
    media.set(true);
    expect(changes).toEqual([false, true, false]);
    stop();
  });

  it('stays still while hidden even when the idle minute ends, and hears nothing once stopped', () => {
    const { changes, stop } = start();
    hide('hidden');
    vi.advanceTimersByTime(IDLE_MS);
    expect(changes).toEqual([true, false]);
    stop();
    hide('visible');
    fire(window, 'focus');
    expect(changes).toEqual([true, false]);
    expect(vi.getTimerCount()).toBe(0);
  });
});
