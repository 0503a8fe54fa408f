import { describe, expect, it } from 'vitest';
import { breathe } from '../breathing.js';

describe('breathing', () => {
  it.each([
    { now: 0, glow: '0.000', pulse: '1.000' },
    { now: 1250, glow: '1.000', pulse: '0.533' },
    { now: 1500, glow: '0.905', pulse: '0.500' },
    { now: 2500, glow: '0.000', pulse: '0.875' },
    { now: 3000, glow: '0.345', pulse: '1.000' },
  ])('at $now ms sets the glow to $glow and the pulse to $pulse', ({ now, glow, pulse }) => {
    document.body.innerHTML = '<div class="glow-orange"></div><span class="animate-pulse-slow"></span><span class="animate-pulse-slow"></span>';
    breathe(document, now);
    expect(document.querySelector('.glow-orange').style.getPropertyValue('--glow')).toBe(glow);
    for (const dot of document.querySelectorAll('.animate-pulse-slow')) {
      expect(dot.style.getPropertyValue('--pulse')).toBe(pulse);
    }
  });
});
