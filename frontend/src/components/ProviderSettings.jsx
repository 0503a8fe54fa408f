import { useCallback, useEffect, useRef, useState } from 'react';
import * as api from '../api.js';
import { DEFAULT_GEMINI_MODEL, PROVIDERS } from '../constants.js';
import { baseField, focusBorder } from '../fieldStyle.js';
import { reasonText, trimWhiteSpace } from '../text.js';
import ToggleSwitch from './ToggleSwitch.jsx';

const CARD = { background: '#080C18', border: '1.5px solid #2A3050' };
const monoField = { ...baseField, fontFamily: 'JetBrains Mono, monospace', fontVariantLigatures: 'none' };

const EMPTY_FORM = {
  provider: 'gemini',
  geminiModel: DEFAULT_GEMINI_MODEL,
  baseUrl: '',
  model: '',
  timeoutSeconds: 300,
  keepContactDetailsLocal: false,
};

function SmallButton({ children, ...props }) {
  return (
    <button
      type="button"
      className="text-xs px-3 py-2 rounded-lg transition-all duration-200 disabled:opacity-40 disabled:cursor-not-allowed"
      style={{ background: 'rgba(91,143,255,0.1)', border: '1px solid rgba(91,143,255,0.25)', color: '#8FB2FF' }}
      {...props}
    >
      {children}
    </button>
  );
}

// The provider choice and, for an OpenAI-compatible server, its address,
// model, optional key and time-out. Tells the parent which provider is chosen
// so the Gemini key field shows only for Gemini.
export default function ProviderSettings({ showNotification, onSaved, onProviderChange }) {
  const [form, setForm] = useState(EMPTY_FORM);
  const [saved, setSaved] = useState(null);
  const [typedKey, setTypedKey] = useState('');
  const [models, setModels] = useState([]);
  const [modelsNote, setModelsNote] = useState('');
  const [testResult, setTestResult] = useState(null);
  const [busy, setBusy] = useState(false);
  // Only the latest models request may fill the list.
  const modelsRequest = useRef(0);

  const request = (next = form) => ({
    ...next,
    timeoutSeconds: Number(next.timeoutSeconds) || 0,
    apiKey: next.provider === 'openai' ? trimWhiteSpace(typedKey) : '',
  });

  const fetchModels = useCallback(
    (next) => {
      const ticket = ++modelsRequest.current;
      if (next.provider !== 'openai' || trimWhiteSpace(next.baseUrl) === '') {
        setModels([]);
        setModelsNote('');
        return;
      }
      api.listModels({ ...next, apiKey: trimWhiteSpace(typedKey) }).then(
        (list) => {
          if (ticket !== modelsRequest.current) return;
          setModels(Array.isArray(list) ? list : []);
          setModelsNote('');
        },
        (reason) => {
          if (ticket !== modelsRequest.current) return;
          setModels([]);
          setModelsNote(reasonText(reason));
        },
      );
    },
    [typedKey],
  );

  const load = useCallback(() => {
    api.getProviderSettings().then(
      (settings) => {
        if (!settings) return;
        const next = {
          provider: settings.provider || 'gemini',
          geminiModel: settings.geminiModel || DEFAULT_GEMINI_MODEL,
          baseUrl: settings.baseUrl ?? '',
          model: settings.model ?? '',
          timeoutSeconds: settings.timeoutSeconds ?? 300,
          keepContactDetailsLocal: settings.keepContactDetailsLocal === true,
        };
        setSaved(settings);
        setForm(next);
        onProviderChange?.(next.provider);
        fetchModels(next);
      },
      (reason) => showNotification('error', reasonText(reason)),
    );
    // Loaded once; later loads follow a save.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(load, [load]);

  const change = (field, value) => {
    const next = { ...form, [field]: value };
    setForm(next);
    setTestResult(null);
    if (field === 'provider') {
      onProviderChange?.(value);
      fetchModels(next);
    }
    return next;
  };

  const choosePreset = (baseUrl) => fetchModels(change('baseUrl', baseUrl));

  const test = async () => {
    setBusy(true);
    setTestResult(null);
    try {
      const text = await api.testConnection(request());
      setTestResult({ ok: true, text });
      fetchModels(form);
    } catch (reason) {
      setTestResult({ ok: false, text: reasonText(reason) });
    } finally {
      setBusy(false);
    }
  };

  const save = async () => {
    setBusy(true);
    try {
      await api.saveProviderSettings(request());
      setTypedKey('');
      showNotification('success', 'AI provider saved');
      onSaved?.();
      load();
    } catch (reason) {
      showNotification('error', reasonText(reason));
    } finally {
      setBusy(false);
    }
  };

  const presets = saved?.presets ?? [];
  const overridden = saved?.overridden ?? [];
  const openAi = form.provider === 'openai';

  return (
    <div className="space-y-5">
      <fieldset>
        <legend className="label">AI provider</legend>
        <div className="flex gap-3">
          {PROVIDERS.map(({ id, label }) => (
            <label
              key={id}
              className="flex-1 flex items-center gap-2 p-3 rounded-lg cursor-pointer text-sm text-white"
              style={{ ...CARD, borderColor: form.provider === id ? '#FF6B1A' : '#2A3050' }}
            >
              <input
                type="radio"
                name="provider"
                value={id}
                checked={form.provider === id}
                onChange={() => change('provider', id)}
              />
              {label}
            </label>
          ))}
        </div>
        {overridden.length > 0 && (
          <p className="text-xs mt-2" style={{ color: '#F59E0B' }}>
            Set by the environment, which wins over these settings: {overridden.join(', ')}
          </p>
        )}
      </fieldset>

      {!openAi && (
        <div>
          <label className="label" htmlFor="gemini-model">
            Gemini model
          </label>
          <input
            id="gemini-model"
            value={form.geminiModel}
            onChange={(e) => change('geminiModel', e.target.value)}
            spellCheck={false}
            style={monoField}
            {...focusBorder}
          />
        </div>
      )}

      {openAi && (
        <>
          <div>
            <label className="label" htmlFor="base-url">
              Base URL
            </label>
            <input
              id="base-url"
              value={form.baseUrl}
              onChange={(e) => change('baseUrl', e.target.value)}
              onBlur={(e) => {
                focusBorder.onBlur(e);
                fetchModels(form);
              }}
              onFocus={focusBorder.onFocus}
              placeholder="http://127.0.0.1:11434/v1"
              spellCheck={false}
              style={monoField}
            />
            <div className="flex flex-wrap gap-2 mt-2">
              {presets.map((preset) => (
                <SmallButton key={preset.name} onClick={() => choosePreset(preset.baseUrl)}>
                  {preset.name}
                </SmallButton>
              ))}
            </div>
          </div>

          <div>
            <label className="label" htmlFor="model">
              Model
            </label>
            {models.length > 0 ? (
              <select
                id="model"
                value={form.model}
                onChange={(e) => change('model', e.target.value)}
                style={monoField}
              >
                {!models.includes(form.model) && <option value={form.model}>{form.model || 'Choose a model…'}</option>}
                {models.map((id) => (
                  <option key={id} value={id}>
                    {id}
                  </option>
                ))}
              </select>
            ) : (
              <input
                id="model"
                value={form.model}
                onChange={(e) => change('model', e.target.value)}
                placeholder="llama3.2"
                spellCheck={false}
                style={monoField}
                {...focusBorder}
              />
            )}
            {modelsNote !== '' && (
              <p className="text-xs mt-1" style={{ color: '#8892B0' }} data-testid="models-note">
                No models list: {modelsNote}
              </p>
            )}
          </div>

          <div>
            <label className="label" htmlFor="server-key">
              API key (optional)
            </label>
            <input
              id="server-key"
              type="password"
              value={typedKey}
              onChange={(e) => setTypedKey(e.target.value)}
              placeholder={saved?.openAiKeySaved ? `Saved: ${saved.openAiKeyMask || '••••'}` : 'Not needed for a local server'}
              autoComplete="off"
              spellCheck={false}
              style={monoField}
              {...focusBorder}
            />
          </div>

          <div>
            <label className="label" htmlFor="timeout">
              Time-out (seconds)
            </label>
            <input
              id="timeout"
              type="number"
              min={10}
              max={3600}
              value={form.timeoutSeconds}
              onChange={(e) => change('timeoutSeconds', e.target.value)}
              style={monoField}
              {...focusBorder}
            />
          </div>
        </>
      )}

      <div className="flex items-start gap-3 p-4 rounded-xl" style={CARD}>
        <div className="flex-1">
          <p className="text-sm text-white">Keep my contact details on this computer</p>
          <p className="text-xs mt-1" style={{ color: '#8892B0' }}>
            Your name, e-mail addresses, phone numbers, postal address and web links are replaced by placeholders before
            anything is sent to the model, and put back into your CV here.
          </p>
        </div>
        <ToggleSwitch
          value={form.keepContactDetailsLocal}
          onChange={(value) => change('keepContactDetailsLocal', value)}
          label="Keep my contact details on this computer"
        />
      </div>

      <div className="flex gap-3">
        <SmallButton onClick={test} disabled={busy}>
          Test connection
        </SmallButton>
        <SmallButton onClick={save} disabled={busy}>
          Save provider
        </SmallButton>
      </div>
      {testResult && (
        <p role="status" className="text-xs font-mono" style={{ color: testResult.ok ? '#10B981' : '#F87171' }}>
          {testResult.text}
        </p>
      )}
    </div>
  );
}
