export default function ToggleSwitch({ value, onChange, label }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={value}
      aria-label={label}
      className="relative inline-flex h-6 w-11 items-center rounded-full transition-colors duration-200"
      style={{
        background: value ? '#FF6B1A' : '#1A2040',
        boxShadow: value ? '0 0 10px rgba(255,107,26,0.4)' : 'none',
      }}
      onClick={() => onChange(!value)}
    >
      <span
        className="inline-block h-4 w-4 transform rounded-full bg-white shadow transition-transform duration-200"
        style={{ transform: `translateX(${value ? 24 : 4}px)` }}
      />
    </button>
  );
}
