import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import SettingsTab from '../components/SettingsTab.jsx';
import { PROVIDER_SETTINGS } from './setup.js';

const OLLAMA = 'http://127.0.0.1:11434/v1';

const renderTab = async (saved = {}) => {
  window.kestrova.App.GetProviderSettings.mockResolvedValue({ ...PROVIDER_SETTINGS, ...saved });
  const showNotification = vi.fn();
  const onProviderSaved = vi.fn();
  render(
    <SettingsTab currentKey="" onSave={vi.fn()} showNotification={showNotification} onProviderSaved={onProviderSaved} />,
  );
  await waitFor(() => expect(window.kestrova.App.GetProviderSettings).toHaveBeenCalled());
  return { app: window.kestrova.App, showNotification, onProviderSaved };
};

const openAiSaved = { provider: 'openai', baseUrl: OLLAMA, model: 'llama3.2', timeoutSeconds: 300 };

describe('ProviderSettings', () => {
  it('shows the Gemini key only while Gemini is the provider', async () => {
    const user = userEvent.setup();
    await renderTab();
    expect(await screen.findByLabelText('Gemini model')).toHaveValue('gemini-flash-latest');
    expect(screen.getByLabelText('🔑 API Key')).toBeInTheDocument();
    expect(screen.queryByLabelText('Base URL')).not.toBeInTheDocument();

    await user.click(screen.getByRole('radio', { name: 'OpenAI-compatible' }));
    expect(screen.queryByLabelText('🔑 API Key')).not.toBeInTheDocument();
    expect(screen.getByLabelText('Base URL')).toHaveValue('');
    expect(screen.getByLabelText('API key (optional)')).toHaveAttribute('type', 'password');
    expect(screen.getByLabelText('Time-out (seconds)')).toHaveValue(300);
  });

  it.each([
    { name: 'Ollama', baseUrl: 'http://127.0.0.1:11434/v1' },
    { name: 'llama.cpp', baseUrl: 'http://127.0.0.1:8080/v1' },
    { name: 'LM Studio', baseUrl: 'http://127.0.0.1:1234/v1' },
  ])('the $name preset fills the base URL and the models list', async ({ name, baseUrl }) => {
    const user = userEvent.setup();
    const { app } = await renderTab({ provider: 'openai' });
    app.ListModels.mockResolvedValue(['llama3.2', 'qwen2.5:7b']);
    await user.click(await screen.findByRole('button', { name }));
    expect(screen.getByLabelText('Base URL')).toHaveValue(baseUrl);
    expect(app.ListModels).toHaveBeenLastCalledWith(expect.objectContaining({ provider: 'openai', baseUrl }));
    const model = await screen.findByRole('combobox', { name: 'Model' });
    await user.selectOptions(model, 'qwen2.5:7b');
    expect(model).toHaveValue('qwen2.5:7b');
  });

  it('leaves the model as free text when the server gives no list', async () => {
    const user = userEvent.setup();
    window.kestrova.App.ListModels.mockRejectedValue('network error calling AI engine: Get "http://127.0.0.1:11434/v1/models": Connection refused');
    await renderTab(openAiSaved);
    expect(await screen.findByTestId('models-note')).toHaveTextContent(
      'No models list: network error calling AI engine: Get "http://127.0.0.1:11434/v1/models": Connection refused',
    );
    const model = screen.getByRole('textbox', { name: 'Model' });
    await user.clear(model);
    await user.type(model, 'my-model');
    expect(model).toHaveValue('my-model');
  });

  it.each([
    { outcome: 'the model count', answer: () => Promise.resolve('Connection works: 3 models available'), text: 'Connection works: 3 models available' },
    {
      outcome: 'the exact error',
      answer: () => Promise.reject('AI engine API error [401]: the server refused the API key — check it in the Settings tab'),
      text: 'AI engine API error [401]: the server refused the API key — check it in the Settings tab',
    },
  ])('Test connection answers with $outcome', async ({ answer, text }) => {
    const user = userEvent.setup();
    const { app } = await renderTab(openAiSaved);
    app.TestConnection.mockImplementation(answer);
    await user.type(await screen.findByLabelText('API key (optional)'), '  sk-typed  ');
    await user.click(screen.getByRole('button', { name: 'Test connection' }));
    expect(await screen.findByRole('status')).toHaveTextContent(text);
    expect(app.TestConnection).toHaveBeenCalledWith(
      expect.objectContaining({ provider: 'openai', baseUrl: OLLAMA, model: 'llama3.2', apiKey: 'sk-typed' }),
    );
  });

  it('saves the form, empties the key field and refreshes the badge', async () => {
    const user = userEvent.setup();
    const { app, showNotification, onProviderSaved } = await renderTab({ openAiKeySaved: true, openAiKeyMask: 'sk-l••••cdef' });
    await user.click(await screen.findByRole('radio', { name: 'OpenAI-compatible' }));
    await user.click(screen.getByRole('button', { name: 'LM Studio' }));
    const key = screen.getByLabelText('API key (optional)');
    expect(key).toHaveAttribute('placeholder', 'Saved: sk-l••••cdef');
    await user.type(key, 'sk-new');
    await user.click(screen.getByRole('button', { name: 'Save provider' }));
    expect(app.SaveProviderSettings).toHaveBeenCalledWith({
      provider: 'openai',
      geminiModel: 'gemini-flash-latest',
      baseUrl: 'http://127.0.0.1:1234/v1',
      model: '',
      timeoutSeconds: 300,
      keepContactDetailsLocal: false,
      apiKey: 'sk-new',
    });
    await waitFor(() => expect(showNotification).toHaveBeenCalledWith('success', 'AI provider saved'));
    expect(onProviderSaved).toHaveBeenCalledTimes(1);
    expect(key).toHaveValue('');
  });

  it('a refused save raises the error and keeps the form', async () => {
    const user = userEvent.setup();
    const { app, showNotification, onProviderSaved } = await renderTab(openAiSaved);
    app.SaveProviderSettings.mockRejectedValue('the base URL must begin with http:// or https://');
    const base = await screen.findByLabelText('Base URL');
    await user.clear(base);
    await user.type(base, 'ftp://x');
    await user.click(screen.getByRole('button', { name: 'Save provider' }));
    await waitFor(() => expect(showNotification).toHaveBeenCalledWith('error', 'the base URL must begin with http:// or https://'));
    expect(onProviderSaved).not.toHaveBeenCalled();
    expect(base).toHaveValue('ftp://x');
  });

  it('the privacy switch is saved with the provider', async () => {
    const user = userEvent.setup();
    const { app } = await renderTab();
    const toggle = await screen.findByRole('switch', { name: 'Keep my contact details on this computer' });
    expect(toggle).toHaveAttribute('aria-checked', 'false');
    await user.click(toggle);
    expect(toggle).toHaveAttribute('aria-checked', 'true');
    await user.click(screen.getByRole('button', { name: 'Save provider' }));
    expect(app.SaveProviderSettings).toHaveBeenCalledWith(
      expect.objectContaining({ provider: 'gemini', keepContactDetailsLocal: true }),
    );
  });

  it('names the settings the environment fixes', async () => {
    await renderTab({ overridden: ['KESTROVA_PROVIDER', 'KESTROVA_BASE_URL'] });
    expect(
      await screen.findByText('Set by the environment, which wins over these settings: KESTROVA_PROVIDER, KESTROVA_BASE_URL'),
    ).toBeInTheDocument();
  });
});
