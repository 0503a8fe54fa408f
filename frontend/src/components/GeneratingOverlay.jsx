import { useEffect, useRef, useState } from 'react';
import { DOTS_MS, PROGRESS_STEPS, STAGE_MS } from '../constants.js';

function markerLook(index, current) {
  if (index === current) return { width: 24, background: '#FF6B1A' };
  if (index < current) return { width: 8, background: 'rgba(255,107,26,0.3)' };
  return { width: 8, background: '#1A2040' };
}

export default function GeneratingOverlay() {
  const [stage, setStage] = useState(0);
  const [dots, setDots] = useState(0);
  const dialog = useRef(null);

  // The dialog takes the focus when it opens and keeps it: the rest of the
  // page is inert meanwhile, and Tab has nowhere else to go.
  useEffect(() => {
    dialog.current?.focus();
  }, []);
  const keepFocus = (event) => {
    if (event.key === 'Tab') event.preventDefault();
  };

  useEffect(() => {
    const stageTimer = setInterval(() => setStage((i) => (i + 1) % PROGRESS_STEPS.length), STAGE_MS);
    const dotsTimer = setInterval(() => setDots((n) => (n + 1) % 4), DOTS_MS);
    return () => {
      clearInterval(stageTimer);
      clearInterval(dotsTimer);
    };
  }, []);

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
        </div>

        <div className="mt-6 mb-3">
          <div className="flex justify-between mb-1.5">
            <span className="font-mono text-xs" style={{ color: '#3A4060' }}>
              Progression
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
      </div>
    </div>
  );
}
