import { act, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import GeneratingOverlay from '../components/GeneratingOverlay.jsx';

const stageText = () => screen.getByTestId('stage-text').textContent;
const progress = () => screen.getByTestId('progress-value').textContent;
const markerWidths = () => screen.getAllByTestId('step-marker').map((m) => m.style.width);

describe('GeneratingOverlay', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it.each([
    { ms: 0, icon: '🤖', text: "Analyse des données par l'IA...", progress: '20%' },
    { ms: 2799, icon: '🤖', text: "Analyse des données par l'IA...", progress: '20%' },
    { ms: 2800, icon: '\u270D\uFE0F', text: 'Rédaction du code LaTeX...', progress: '40%' },
    { ms: 5600, icon: '🎨', text: 'Mise en forme du template...', progress: '60%' },
    { ms: 8400, icon: '\u2699\uFE0F', text: 'Compilation pdflatex...', progress: '80%' },
    { ms: 11200, icon: '✨', text: 'Finalisation...', progress: '100%' },
    { ms: 14000, icon: '🤖', text: "Analyse des données par l'IA...", progress: '20%' },
    { ms: 16800, icon: '\u270D\uFE0F', text: 'Rédaction du code LaTeX...', progress: '40%' },
  ])('after $ms ms shows $progress', ({ ms, icon, text, progress: value }) => {
    render(<GeneratingOverlay />);
    act(() => vi.advanceTimersByTime(ms));
    expect(screen.getByTestId('stage-icon').textContent).toBe(icon);
    // The dots run on their own timer: strip them to compare the stage text.
    expect(stageText().replace(/\.*$/, '')).toBe(text.replace(/\.*$/, ''));
    expect(progress()).toBe(value);
  });

  it('marks the current stage wide, the others narrow', () => {
    render(<GeneratingOverlay />);
    expect(markerWidths()).toEqual(['24px', '8px', '8px', '8px', '8px']);
    act(() => vi.advanceTimersByTime(2800 * 2));
    const markers = screen.getAllByTestId('step-marker');
    expect(markerWidths()).toEqual(['8px', '8px', '24px', '8px', '8px']);
    expect(markers[0].style.background).toBe('rgba(255, 107, 26, 0.3)');
    expect(markers[4].style.background).toBe('rgb(26, 32, 64)');
  });

  it('adds one to three dots every 500 ms, then starts over', () => {
    render(<GeneratingOverlay />);
    const base = "Analyse des données par l'IA...";
    const seen = [stageText()];
    for (let i = 0; i < 5; i += 1) {
      act(() => vi.advanceTimersByTime(500));
      seen.push(stageText());
    }
    expect(seen).toEqual([base, `${base}.`, `${base}..`, `${base}...`, base, `${base}.`]);
  });

  it('stops its timers when removed', () => {
    const { unmount } = render(<GeneratingOverlay />);
    // Its stage and dots timers, beside one of jsdom's own for the focus the
    // dialog takes.
    const running = vi.getTimerCount();
    unmount();
    expect(vi.getTimerCount()).toBe(running - 2);
  });

  it('starts afresh at stage 1 with no dots when shown again', () => {
    const first = render(<GeneratingOverlay />);
    act(() => vi.advanceTimersByTime(6100));
    first.unmount();
    render(<GeneratingOverlay />);
    expect(stageText()).toBe("Analyse des données par l'IA...");
    expect(progress()).toBe('20%');
  });
});
