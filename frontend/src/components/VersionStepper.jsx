const STEP_STYLE = { color: '#FF8C42', border: '1px solid rgba(255,107,26,0.35)', background: 'rgba(255,107,26,0.08)' };

// Steps between the versions of this session's CV; nothing while there is one.
export default function VersionStepper({ count, shown, onStep }) {
  if (count < 2) return null;
  return (
    <div className="flex items-center gap-2 font-mono text-xs" data-testid="version-stepper">
      <button
        type="button"
        className="px-2 py-0.5 rounded-md disabled:opacity-40"
        style={STEP_STYLE}
        aria-label="Earlier version"
        disabled={shown === 0}
        onClick={() => onStep(shown - 1)}
      >
        ‹
      </button>
      <span aria-live="polite">
        Version {shown + 1} of {count}
      </span>
      <button
        type="button"
        className="px-2 py-0.5 rounded-md disabled:opacity-40"
        style={STEP_STYLE}
        aria-label="Newer version"
        disabled={shown === count - 1}
        onClick={() => onStep(shown + 1)}
      >
        ›
      </button>
    </div>
  );
}
