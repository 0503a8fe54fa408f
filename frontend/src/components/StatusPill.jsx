const READY = { color: '#10B981', border: 'rgba(16,185,129,0.35)', fill: 'rgba(16,185,129,0.08)' };
const NOT_READY = { color: '#EF4444', border: 'rgba(239,68,68,0.35)', fill: 'rgba(239,68,68,0.08)' };

export default function StatusPill({ label, ready }) {
  const look = ready ? READY : NOT_READY;
  return (
    <div
      className="flex items-center gap-1.5 text-xs font-mono px-3 py-1.5 rounded-full"
      style={{ border: `1px solid ${look.border}`, background: look.fill, color: look.color }}
      data-ready={ready ? 'true' : 'false'}
    >
      <span
        className={`w-1.5 h-1.5 rounded-full${ready ? ' animate-pulse-slow' : ''}`}
        style={{ background: look.color }}
      />
      {label}
    </div>
  );
}
