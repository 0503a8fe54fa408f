export default function Toast({ type, text, onClose }) {
  const isError = type === 'error';
  const look = isError
    ? { background: 'rgba(239,68,68,0.1)', border: '1px solid rgba(239,68,68,0.35)', color: '#EF4444' }
    : { background: 'rgba(255,107,26,0.1)', border: '1px solid rgba(255,107,26,0.35)', color: '#FF8C42' };
  return (
    <div
      role="status"
      className="fixed bottom-12 right-4 max-w-sm z-50 animate-slide-up flex items-start gap-3 p-4 rounded-xl"
      style={look}
    >
      <span className="text-base mt-0.5" aria-hidden="true">
        {isError ? '✕' : '✓'}
      </span>
      <p className="flex-1 text-sm leading-snug whitespace-pre-line">{text}</p>
      <button
        type="button"
        aria-label="Close"
        className="hover:text-white transition-colors ml-1 text-xs"
        onClick={onClose}
      >
        ✕
      </button>
    </div>
  );
}
