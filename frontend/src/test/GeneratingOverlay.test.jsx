import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import GeneratingOverlay, { clockText } from '../components/GeneratingOverlay.jsx';
import { emitBackendEvent, progressPayload } from './setup.js';

const stageText = () => screen.getByTestId('stage-text').textContent.replace(/\.*$/, '');
const progress = () => screen.getByTestId('progress-value').textContent;
const detail = () => screen.getByTestId('stage-detail').textContent;
const markerWidths = () => screen.getAllByTestId('step-marker').map((m) => m.style.width);
const progressEvent = (stage, text, extra) =>
  act(() => emitBackendEvent('generation-progress', progressPayload(stage, text, extra)));

describe('GeneratingOverlay', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it('stays on the first step until the backend reports a stage, however long that takes', () => {
    render(<GeneratingOverlay onCancel={() => {}} />);
    act(() => vi.advanceTimersByTime(60000));
    expect(screen.getByTestId('stage-icon').textContent).toBe('🤖');
    expect(stageText()).toBe("Analyse des données par l'IA");
    expect(progress()).toBe('20%');
    expect(detail()).toBe('');
  });

  // A whole generation with a repair and a rate-limit wait: each stage moves
  // the overlay to its step and shows its own line.
  it.each([
    { stage: 'asking', text: 'Asking the AI engine…', icon: '\u270D\uFE0F', step: 'Rédaction du code LaTeX', value: '40%' },
    {
      stage: 'waiting',
      text: 'Waiting 45 s for the service (rate limit)…',
      icon: '\u270D\uFE0F',
      step: 'Rédaction du code LaTeX',
      value: '40%',
      extra: { seconds: 45 },
    },
    { stage: 'preparing', text: 'Preparing the document…', icon: '🎨', step: 'Mise en forme du template', value: '60%' },
    {
      stage: 'compiling',
      text: 'Compiling (attempt 1/3)…',
      icon: '\u2699\uFE0F',
      step: 'Compilation pdflatex',
      value: '80%',
      extra: { attempt: 1, attempts: 3 },
    },
    { stage: 'repairing', text: 'Repairing…', icon: '\u2699\uFE0F', step: 'Compilation pdflatex', value: '80%' },
    { stage: 'checking', text: 'Checking the result…', icon: '✨', step: 'Finalisation', value: '100%' },
  ])('$stage shows step "$step" and "$text"', ({ stage, text, icon, step, value, extra }) => {
    render(<GeneratingOverlay onCancel={() => {}} />);
    // A wait comes after the request has started.
    if (stage === 'waiting') progressEvent('asking', 'Asking the AI engine…');
    progressEvent(stage, text, extra);
    expect(screen.getByTestId('stage-icon').textContent).toBe(icon);
    expect(stageText()).toBe(step);
    expect(progress()).toBe(value);
    expect(detail()).toBe(text);
  });

  it('marks the current step wide, the done ones dim, the coming ones narrow', () => {
    render(<GeneratingOverlay onCancel={() => {}} />);
    expect(markerWidths()).toEqual(['24px', '8px', '8px', '8px', '8px']);
    progressEvent('preparing', 'Preparing the document…');
    const markers = screen.getAllByTestId('step-marker');
    expect(markerWidths()).toEqual(['8px', '8px', '24px', '8px', '8px']);
    expect(markers[0].style.background).toBe('rgba(255, 107, 26, 0.3)');
    expect(markers[4].style.background).toBe('rgb(26, 32, 64)');
  });

  it('ignores events of other names and payloads without a known stage', () => {
    render(<GeneratingOverlay onCancel={() => {}} />);
    act(() => emitBackendEvent('something-else', progressPayload('checking', 'x')));
    act(() => emitBackendEvent('generation-progress', null));
    progressEvent('unknown', 'Something new…');
    expect(progress()).toBe('20%');
    expect(detail()).toBe('Something new…');
  });

  it('shows the time since it appeared', () => {
    render(<GeneratingOverlay onCancel={() => {}} />);
    expect(screen.getByTestId('elapsed').textContent).toBe('0:00');
    act(() => vi.advanceTimersByTime(7000));
    expect(screen.getByTestId('elapsed').textContent).toBe('0:07');
    act(() => vi.advanceTimersByTime(65000));
    expect(screen.getByTestId('elapsed').textContent).toBe('1:12');
  });

  it.each([
    [0, '0:00'],
    [59, '0:59'],
    [60, '1:00'],
    [305, '5:05'],
  ])('clockText(%i) is %s', (seconds, text) => {
    expect(clockText(seconds)).toBe(text);
  });

  it('adds one to three dots every 500 ms, then starts over', () => {
    render(<GeneratingOverlay onCancel={() => {}} />);
    const base = "Analyse des données par l'IA...";
    const seen = [screen.getByTestId('stage-text').textContent];
    for (let i = 0; i < 5; i += 1) {
      act(() => vi.advanceTimersByTime(500));
      seen.push(screen.getByTestId('stage-text').textContent);
    }
    expect(seen).toEqual([base, `${base}.`, `${base}..`, `${base}...`, base, `${base}.`]);
  });

  it.each([
    { how: 'the Cancel button', act: () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' })) },
    { how: 'Escape', act: () => fireEvent.keyDown(window, { key: 'Escape' }) },
  ])('$how asks once to cancel and says it is cancelling', ({ act: press }) => {
    const onCancel = vi.fn();
    render(<GeneratingOverlay onCancel={onCancel} />);
    press();
    press();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(detail()).toBe('Cancelling…');
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeDisabled();
  });

  it('other keys do not cancel', () => {
    const onCancel = vi.fn();
    render(<GeneratingOverlay onCancel={onCancel} />);
    fireEvent.keyDown(window, { key: 'Enter' });
    fireEvent.keyDown(window, { key: 'Esc ' });
    expect(onCancel).not.toHaveBeenCalled();
  });

  it('stops its timers and its listeners when removed', () => {
    const onCancel = vi.fn();
    const { unmount } = render(<GeneratingOverlay onCancel={onCancel} />);
    // Its dots and clock timers, beside one of jsdom's own for the focus the
    // dialog takes.
    const running = vi.getTimerCount();
    unmount();
    expect(vi.getTimerCount()).toBe(running - 2);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onCancel).not.toHaveBeenCalled();
  });

  it('starts afresh at step 1 with no stage line when shown again', () => {
    const first = render(<GeneratingOverlay onCancel={() => {}} />);
    progressEvent('compiling', 'Compiling (attempt 2/3)…');
    act(() => vi.advanceTimersByTime(6100));
    first.unmount();
    render(<GeneratingOverlay onCancel={() => {}} />);
    expect(stageText()).toBe("Analyse des données par l'IA");
    expect(progress()).toBe('20%');
    expect(detail()).toBe('');
    expect(screen.getByTestId('elapsed').textContent).toBe('0:00');
  });
});
