import { useState } from 'react';
import { reasonText } from '../text.js';

// "Show what is sent": the exact text the model would receive, with the
// contact details replaced by placeholders.
export default function SentTextPreview({ onPreview, disabled }) {
  const [shown, setShown] = useState(null);

  const show = async () => {
    try {
      setShown({ ok: true, text: await onPreview() });
    } catch (reason) {
      setShown({ ok: false, text: reasonText(reason) });
    }
  };

  return (
    <div className="space-y-2">
      <button
        type="button"
        className="text-xs font-mono underline disabled:opacity-40"
        style={{ color: '#8892B0' }}
        disabled={disabled}
        onClick={shown ? () => setShown(null) : show}
      >
        {shown ? 'Hide what is sent' : 'Show what is sent'}
      </button>
      {shown && (
        <pre
          aria-label="Text sent to the model"
          className="font-mono text-xs whitespace-pre-wrap p-3 rounded-lg max-h-64 overflow-y-auto"
          style={{ background: '#080C18', border: '1px solid #2A3050', color: shown.ok ? '#E8EAF0' : '#F87171' }}
        >
          {shown.text}
        </pre>
      )}
    </div>
  );
}
