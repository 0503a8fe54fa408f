import SymbolLabel from './SymbolLabel.jsx';
import WarningList from './WarningList.jsx';

export default function ResultPanel({ type, text, warnings }) {
  const isError = type === 'error';
  const look = isError
    ? { background: 'rgba(239,68,68,0.08)', border: '1px solid rgba(239,68,68,0.3)', color: '#EF4444' }
    : { background: 'rgba(255,107,26,0.08)', border: '1px solid rgba(255,107,26,0.3)', color: '#FF8C42' };
  return (
    <div className="rounded-xl p-4 animate-fade-in" style={look} data-testid="result-panel">
      <p className="font-semibold text-sm mb-1">
        <SymbolLabel text={isError ? '✕ Error' : '✓ Success'} />
      </p>
      <p className="font-mono text-xs leading-relaxed whitespace-pre-wrap [overflow-wrap:anywhere]">{text}</p>
      <WarningList warnings={warnings} />
    </div>
  );
}
