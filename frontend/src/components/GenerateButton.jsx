// The wide orange button that starts a generation, shared by the Import and
// Manual tabs; while a generation runs it shows a spinner instead of its label.
import SymbolLabel from './SymbolLabel.jsx';

export default function GenerateButton({ canGenerate, isGenerating, glow, label, onClick }) {
  return (
    <button
      type="button"
      className="w-full py-4 rounded-lg font-bold text-sm tracking-widest uppercase transition-all duration-200 active:scale-[0.98] disabled:opacity-40 disabled:cursor-not-allowed"
      style={{
        background: '#FF6B1A',
        color: '#FFFFFF',
        boxShadow: canGenerate ? glow : 'none',
      }}
      disabled={!canGenerate}
      onClick={onClick}
    >
      {isGenerating ? (
        <span className="flex items-center justify-center gap-2">
          <span className="w-4 h-4 rounded-full border-2 border-white/30 border-t-white animate-spin" />
          Generating...
        </span>
      ) : (
        <SymbolLabel text={label} />
      )}
    </button>
  );
}
