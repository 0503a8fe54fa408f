import { RESULT_LOOKS } from '../resultLook.js';
import ResultPreview from './ResultPreview.jsx';

// A successful generation also shows its PDF (pdfPath); warnings about the
// result have their place under the message.
export default function ResultPanel({ type, text, pdfPath }) {
  const look = RESULT_LOOKS[type] ?? RESULT_LOOKS.success;
  return (
    <div className="rounded-xl p-4 animate-fade-in" style={look.style} data-testid="result-panel" data-result={type}>
      {look.title && <p className="font-semibold text-sm mb-1">{look.title}</p>}
      <p className="font-mono text-xs leading-relaxed whitespace-pre-wrap">{text}</p>
      {type === 'success' && pdfPath && <ResultPreview pdfPath={pdfPath} />}
    </div>
  );
}
