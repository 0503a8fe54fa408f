import { useRef, useState } from 'react';
import { AI_STUDIO_DOMAIN, AI_STUDIO_KEY_URL } from '../constants.js';
import { baseField, focusBorder } from '../fieldStyle.js';
import { reasonText, trimWhiteSpace } from '../text.js';
import SymbolLabel from './SymbolLabel.jsx';
import ProviderSettings from './ProviderSettings.jsx';

const CARD = { background: '#080C18', border: '1.5px solid #2A3050' };
const keyField = { ...baseField, fontFamily: 'JetBrains Mono, monospace', fontVariantLigatures: 'none', paddingRight: 44 };

function Step({ number, children }) {
  return (
    <li className="flex items-start gap-2">
      <span className="font-mono text-xs mt-0.5 shrink-0" style={{ color: '#FF6B1A' }}>
        {number}
      </span>
      <span>{children}</span>
    </li>
  );
}

export default function SettingsTab({ currentKey, onSave, showNotification, onProviderSaved }) {
  const [provider, setProvider] = useState('gemini');
  const [typedKey, setTypedKey] = useState('');
  const [saving, setSaving] = useState(false);
  const [keyShown, setKeyShown] = useState(false);
  const [toggleHovered, setToggleHovered] = useState(false);

  // Set synchronously, so that a second Enter pressed before React has
  // re-rendered still sees the save in progress: two saves never overlap.
  const savingNow = useRef(false);

  const trimmedKey = trimWhiteSpace(typedKey);

  const save = async () => {
    if (trimmedKey === '' || savingNow.current) return;
    savingNow.current = true;
    setSaving(true);
    try {
      await onSave(trimmedKey);
      setTypedKey('');
    } catch (reason) {
      showNotification('error', reasonText(reason));
    } finally {
      savingNow.current = false;
      setSaving(false);
    }
  };

  const onKeyDown = (e) => {
    if (e.key === 'Enter' && !e.nativeEvent.isComposing) save();
  };

  return (
    <div className="h-full overflow-y-auto p-8">
      <div className="max-w-[520px] mx-auto space-y-8">
        <div>
          <span className="label">Configuration</span>
          <h2 className="font-display font-bold text-2xl text-white">AI Engine Settings</h2>
          <p className="text-sm mt-1" style={{ color: '#8892B0' }}>
            Kestrova uses an AI language model to generate your LaTeX code. Your key is stored locally only.
          </p>
        </div>

        <ProviderSettings showNotification={showNotification} onSaved={onProviderSaved} onProviderChange={setProvider} />

        {provider === 'gemini' && (
          <>
        {currentKey !== '' && currentKey != null && (
          <div className="flex items-center gap-3 p-4 rounded-xl" style={CARD} data-testid="active-key-card">
            <span className="w-2 h-2 rounded-full shrink-0 animate-pulse-slow" style={{ background: '#10B981' }} />
            <div className="flex-1 min-w-0">
              <p className="text-sm text-white">Active key</p>
              <p className="font-mono text-xs truncate mt-0.5" style={{ color: '#8892B0' }}>
                {currentKey}
              </p>
            </div>
            <span
              className="font-mono text-xs px-2 py-1 rounded"
              style={{
                color: '#10B981',
                background: 'rgba(16,185,129,0.1)',
                border: '1px solid rgba(16,185,129,0.2)',
              }}
            >
              READY
            </span>
          </div>
        )}

        <div>
          <label className="label" htmlFor="api-key">
            <SymbolLabel text="🔑 API Key" />
          </label>
          <div className="relative">
            <input
              id="api-key"
              type={keyShown ? 'text' : 'password'}
              value={typedKey}
              onChange={(e) => setTypedKey(e.target.value)}
              onKeyDown={onKeyDown}
              placeholder="Paste your API key here..."
              autoComplete="off"
              spellCheck={false}
              style={keyField}
              {...focusBorder}
            />
            <button
              type="button"
              aria-label={keyShown ? 'Hide key' : 'Show key'}
              className="absolute right-3 top-1/2 -translate-y-1/2 text-sm transition-colors"
              style={{ color: toggleHovered ? '#E8EAF0' : '#8892B0' }}
              onMouseEnter={() => setToggleHovered(true)}
              onMouseLeave={() => setToggleHovered(false)}
              onClick={() => setKeyShown((shown) => !shown)}
            >
              {keyShown ? '🙈' : '👁'}
            </button>
          </div>
        </div>

        <button
          type="button"
          className="w-full py-3.5 rounded-lg font-bold text-sm tracking-widest uppercase transition-all duration-200 active:scale-[0.98] disabled:opacity-40 disabled:cursor-not-allowed"
          style={{
            background: '#FF6B1A',
            color: '#FFFFFF',
            boxShadow: trimmedKey !== '' ? '0 0 22px rgba(255,107,26,0.35)' : 'none',
          }}
          disabled={saving || trimmedKey === ''}
          onClick={save}
        >
          {saving ? (
            <span className="flex items-center justify-center gap-2">
              <span className="w-4 h-4 rounded-full border-2 border-white/30 border-t-white animate-spin" />
              Verifying...
            </span>
          ) : (
            'SAVE & ACTIVATE'
          )}
        </button>

        {saving && (
          // Saving may need the keyring unlocked or created: the system then asks
          // for its password in a window of its own, outside the page.
          <p className="text-xs -mt-5" style={{ color: '#8892B0' }} role="status" data-testid="keyring-hint">
            Your system may ask for your keyring password in a separate window.
          </p>
        )}

        <div className="flex items-center gap-3">
          <div className="flex-1" style={{ height: 1, background: '#1A2040' }} />
          <span className="text-xs font-mono" style={{ color: '#8892B0' }}>
            Don't have a key?
          </span>
          <div className="flex-1" style={{ height: 1, background: '#1A2040' }} />
        </div>

        <div className="p-5 rounded-xl space-y-3" style={CARD}>
          <p className="font-semibold text-white text-sm">Get a free key in 2 minutes</p>
          <ol className="space-y-2 text-sm" style={{ color: '#8892B0' }}>
            <Step number="01">
              Go to{' '}
              <span className="font-mono text-xs" style={{ color: '#5B8FFF' }}>
                {AI_STUDIO_DOMAIN}
              </span>
            </Step>
            <Step number="02">Click "Get API Key" → "Create API key"</Step>
            <Step number="03">Copy and paste it above</Step>
          </ol>
          <a
            href={AI_STUDIO_KEY_URL}
            target="_blank"
            rel="noreferrer noopener"
            className="inline-flex items-center gap-1 text-xs px-3 py-2 rounded-lg transition-all duration-200"
            style={{
              background: 'rgba(255,107,26,0.1)',
              border: '1px solid rgba(255,107,26,0.25)',
              color: '#FF8C42',
            }}
          >
            Open Google AI Studio →
          </a>
        </div>
          </>
        )}

        <div className="flex items-start gap-3 text-xs" style={{ color: '#3A4060' }}>
          <span className="shrink-0 mt-0.5" aria-hidden="true">
            🔒
          </span>
          <p>
            Your API key is stored locally on your machine, in the desktop keyring (
            <code className="font-mono px-1 rounded" style={{ background: '#0A0F1E' }}>
              Secret Service
            </code>
            ). It is never sent to any external server other than the AI provider.
          </p>
        </div>
      </div>
    </div>
  );
}
