import { useId, useState } from 'react';
import { RESULT_LOOKS } from '../resultLook.js';

// "Ask for a change": the request goes to the model with the CV shown, and
// a success becomes the newest version. The text stays until it has served.
export default function RefineBox({ onRefine, note }) {
  const [change, setChange] = useState('');
  const fieldId = useId();
  const wanted = change.trim();

  const submit = async (event) => {
    event.preventDefault();
    if (!wanted) return;
    if (await onRefine(wanted)) setChange('');
  };

  return (
    <form className="mt-3 flex flex-col gap-1.5" onSubmit={submit} data-testid="refine-box">
      <label htmlFor={fieldId} className="font-mono text-xs" style={{ color: '#8892B0' }}>
        Ask for a change
      </label>
      <div className="flex gap-2">
        <input
          id={fieldId}
          type="text"
          className="flex-1 min-w-0 rounded-lg px-3 py-1.5 font-mono text-xs text-white outline-none focus:ring-1"
          style={{ background: 'rgba(8,12,24,0.8)', border: '1px solid #1A2040' }}
          placeholder="e.g. fit it on one page, put Kubernetes first"
          value={change}
          onChange={(event) => setChange(event.target.value)}
        />
        <button
          type="submit"
          className="font-mono text-xs px-3 py-1.5 rounded-lg disabled:opacity-40"
          style={{ color: '#FFFFFF', background: '#FF6B1A' }}
          disabled={!wanted}
        >
          Refine
        </button>
      </div>
      {note && (
        <p
          className="font-mono text-xs whitespace-pre-wrap [overflow-wrap:anywhere]"
          style={{ color: (RESULT_LOOKS[note.type] ?? RESULT_LOOKS.error).style.color }}
          role={note.type === 'error' ? 'alert' : 'status'}
          data-testid="refine-note"
          data-result={note.type}
        >
          {note.text}
        </p>
      )}
    </form>
  );
}
