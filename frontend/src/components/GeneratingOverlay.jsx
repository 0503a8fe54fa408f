import { useEffect, useRef, useState } from 'react';
import { onBackendEvent, PROGRESS_EVENT } from '../api.js';
import { CLOCK_MS, DOTS_MS, PROGRESS_STEPS, STAGE_STEP } from '../constants.js';

function markerLook(index, current) {
  if (index === current) return { width: 24, background: '#FF6B1A' };
  if (index < current) return { width: 8, background: 'rgba(255,107,26,0.3)' };
  return { width: 8, background: '#1A2040' };
}

// "m:ss" for a number of whole seconds.
export function clockText(seconds) {
  const minutes = Math.floor(seconds / 60);
  return `${minutes}:${String(seconds % 60).padStart(2, '0')}`;
}

// Follows the backend's generation: each "generation-progress" event moves
// the overlay to its stage's step and shows the stage's own line. Cancel and
// Escape ask the backend to stop.
export default function GeneratingOverlay({ onCancel }) {
  const [stage, setStage] = useState(0);
  const [detail, setDetail] = useState('');
  const [dots, setDots] = useState(0);
  const [elapsed, setElapsed] = useState(0);
  const [cancelling, setCancelling] = useState(false);
  const dialog = useRef(null);
  const cancelButton = useRef(null);

  // The dialog takes the focus when it opens and keeps it: the rest of the
  // page is inert meanwhile, and Tab moves only between the dialog and its
  // Cancel button.
  useEffect(() => {
    dialog.current?.focus();
  }, []);
  const keepFocus = (event) => {
    if (event.key !== 'Tab') return;
    event.preventDefault();
    const button = cancelButton.current;
    if (button && !button.disabled && document.activeElement !== button) button.focus();
    else dialog.current?.focus();
  };

  useEffect(() => {
    const startedAt = Date.now();
    const dotsTimer = setInterval(() => setDots((n) => (n + 1) % 4), DOTS_MS);
    const clockTimer = setInterval(() => setElapsed(Math.floor((Date.now() - startedAt) / 1000)), CLOCK_MS);
    const stopListening = onBackendEvent(PROGRESS_EVENT, (payload) => {
      if (!payload || typeof payload.stage !== 'string') return;
      const next = STAGE_STEP[payload.stage];
      if (next !== undefined) setStage(next);
      if (typeof payload.text === 'string') setDetail(payload.text);
    });
    return () => {
      clearInterval(dotsTimer);
      clearInterval(clockTimer);
      stopListening();
    };
  }, []);

  const cancel = () => {
    if (cancelling || !onCancel) return;
    setCancelling(true);
    onCancel();
  };

  useEffect(() => {
    const onKey = (event) => {
      if (event.key === 'Escape') cancel();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  const step = PROGRESS_STEPS[stage];
  const progress = ((stage + 1) / PROGRESS_STEPS.length) * 100;

  return (
    <div
      ref={dialog}
      role="dialog"
      aria-modal="true"
      aria-labelledby="generating-title"
      aria-describedby="generating-stage"
      tabIndex={-1}
      onKeyDown={keepFocus}
      className="absolute inset-0 z-40 flex items-center justify-center animate-fade-in scanline-fx outline-none"
      style={{ background: 'rgba(5,8,16,0.94)' }}
      data-testid="generating-overlay"
    >
      <div
        lang="fr"
        className="relative w-[460px] rounded-2xl p-8 overflow-hidden"
        style={{
          background: 'rgba(8,12,24,0.95)',
          border: '1px solid rgba(255,107,26,0.3)',
          boxShadow: '0 0 60px rgba(255,107,26,0.15), 0 0 120px rgba(255,107,26,0.05)',
        }}
      >
        <div
          className="absolute top-0 left-0 w-12 h-12"
          style={{
            borderTop: '2px solid rgba(255,107,26,0.4)',
            borderLeft: '2px solid rgba(255,107,26,0.4)',
            borderTopLeftRadius: 12,
          }}
        />
        <div
          className="absolute bottom-0 right-0 w-12 h-12"
          style={{
            borderBottom: '2px solid rgba(30,111,255,0.4)',
            borderRight: '2px solid rgba(30,111,255,0.4)',
            borderBottomRightRadius: 12,
          }}
        />

        <div className="flex justify-center mb-5">
          <div
            className="relative w-16 h-16 rounded-2xl flex items-center justify-center glow-orange"
            style={{ background: 'rgba(255,107,26,0.12)', border: '1px solid rgba(255,107,26,0.35)' }}
          >
            <span className="text-2xl" data-testid="stage-icon" aria-hidden="true">
              {step.icon}
            </span>
            <div
              className="absolute inset-0 rounded-2xl border-2 border-transparent animate-spin"
              style={{ borderTopColor: '#FF6B1A' }}
            />
          </div>
        </div>

        <h2 id="generating-title" lang="en" className="text-center font-display font-bold text-white text-xl mb-0.5 tracking-tight">Kestrova</h2>
        <p className="text-center font-mono text-xs mb-6 tracking-widest uppercase" style={{ color: '#FF6B1A' }}>
          Moteur IA en cours
        </p>

        <div className="text-center mb-2 min-h-[3rem] flex flex-col items-center justify-center">
          <p className="font-display font-semibold text-white text-sm" data-testid="stage-text" aria-hidden="true">
            {step.text + '.'.repeat(dots)}
          </p>
          {/* The stage as a screen reader hears it: once per stage, without the dots' ticking. */}
          <p id="generating-stage" className="sr-only" role="status" aria-live="polite">
            {step.text}
          </p>
          <p className="font-mono text-xs mt-1" style={{ color: '#8892B0' }}>
            {step.sub}
          </p>
          <p className="font-mono text-xs mt-1" style={{ color: '#FF8C42' }} data-testid="stage-detail" aria-live="polite">
            {cancelling ? 'Cancelling…' : detail}
          </p>
        </div>

        <div className="mt-6 mb-3">
          <div className="flex justify-between mb-1.5">
            <span className="font-mono text-xs" style={{ color: '#3A4060' }}>
              Progression · <span data-testid="elapsed">{clockText(elapsed)}</span>
            </span>
            <span className="font-mono text-xs" style={{ color: '#FF6B1A' }} data-testid="progress-value">
              {Math.round(progress)}%
            </span>
          </div>
          <div className="h-1 rounded-full" style={{ background: '#1A2040' }}>
            <div
              className="h-full rounded-full transition-all duration-700 ease-out"
              style={{
                width: `${progress}%`,
                background: 'linear-gradient(90deg, #FF6B1A, #FF8C42)',
                boxShadow: '0 0 10px rgba(255,107,26,0.5)',
              }}
            />
          </div>
        </div>

        <div className="flex justify-center gap-2 mt-4">
          {PROGRESS_STEPS.map((s, index) => (
            <div
              key={s.text}
              className="h-1 rounded-full"
              data-testid="step-marker"
              style={{ ...markerLook(index, stage), transition: 'all 300ms' }}
            />
          ))}
        </div>

        <div className="flex justify-center mt-6">
          <button
            ref={cancelButton}
            type="button"
            className="font-mono text-xs px-4 py-1.5 rounded-lg transition-all duration-200 disabled:opacity-50"
            style={{ color: '#8892B0', border: '1px solid #1A2040', background: 'rgba(26,32,64,0.4)' }}
            onClick={cancel}
            disabled={cancelling}
          >
            Cancel
          </button>
        </div>
      </div>
    </div>
  );
}
