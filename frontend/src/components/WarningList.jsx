// What the check of the compiled PDF found: shown under the success line.
export default function WarningList({ warnings }) {
  if (!warnings || warnings.length === 0) return null;
  return (
    <ul
      className="mt-2 space-y-1 font-mono text-xs leading-relaxed"
      style={{ color: '#FBBF24' }}
      aria-label="Warnings"
    >
      {warnings.map((warning) => (
        <li key={warning}>⚠ {warning}</li>
      ))}
    </ul>
  );
}
