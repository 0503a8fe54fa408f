import { RESULT_LOOKS } from '../resultLook.js';
import ResultPreview from './ResultPreview.jsx';
import SymbolLabel from './SymbolLabel.jsx';
import WarningList from './WarningList.jsx';

// A successful generation also shows its PDF (pdfPath) and what the check of
// the result found (warnings) under the message.
export default function ResultPanel({ type, text, warnings, pdfPath }) {
  const look = RESULT_LOOKS[type] ?? RESULT_LOOKS.success;
  return (
    <div className="rounded-xl p-4 animate-fade-in" style={look.style} data-testid="result-panel" data-result={type}>
      {look.title && (
        <p className="font-semibold text-sm mb-1">
          <SymbolLabel text={look.title} />
        </p>
      )}
      <p className="font-mono text-xs leading-relaxed whitespace-pre-wrap [overflow-wrap:anywhere]">{text}</p>
      <WarningList warnings={warnings} />
      {type === 'success' && pdfPath && <ResultPreview pdfPath={pdfPath} />}
    </div>
  );
}
