import { useEffect } from 'react';

// The notification box. It lies over the page's corner without taking its
// clicks (only its close button takes them), on a solid background so that
// its text reads over anything, and Escape closes it. Errors are announced at
// once, successes when the reader is free.
export default function Toast({ type, text, onClose }) {
  const isError = type === 'error';
  const look = isError
    ? { background: '#1E0F14', border: '1px solid rgba(239,68,68,0.35)', color: '#EF4444' }
    : { background: '#1E130E', border: '1px solid rgba(255,107,26,0.35)', color: '#FF8C42' };

  useEffect(() => {
    const onKeyDown = (event) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [onClose]);

  return (
    <div
      role={isError ? 'alert' : 'status'}
      aria-live={isError ? 'assertive' : 'polite'}
      data-notification={type}
      className="fixed bottom-12 right-4 max-w-sm z-50 animate-slide-up flex items-start gap-3 p-4 rounded-xl pointer-events-none"
      style={look}
    >
      <span className="text-base mt-0.5" aria-hidden="true">
        {isError ? '✕' : '✓'}
      </span>
      <p className="flex-1 text-sm leading-snug whitespace-pre-line">{text}</p>
      <button
        type="button"
        aria-label="Close"
        className="hover:text-white transition-colors ml-1 text-xs pointer-events-auto"
        onClick={onClose}
      >
        ✕
      </button>
    </div>
  );
}
