import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';

// A stand-in for the bridge the desktop shell installs: every bound
// operation of App, answering like a fresh installation with a key and
// pdflatex. Tests change single answers with mockResolvedValue and friends.
export const TEMPLATES = [
  { file: 'corvel.tex', label: 'Corvel', preview: 'data:image/png;base64,iVBORw0KGgo=' },
  { file: 'halden.tex', label: 'Halden', preview: '' },
];

export const PROVIDER_SETTINGS = {
  provider: 'gemini',
  geminiModel: 'gemini-flash-latest',
  baseUrl: '',
  model: '',
  timeoutSeconds: 300,
  keepContactDetailsLocal: false,
  apiKey: '',
  clearApiKey: false,
  geminiKeyMask: '',
  openAiKeyMask: '',
  openAiKeySaved: false,
  presets: [
    { name: 'Ollama', baseUrl: 'http://127.0.0.1:11434/v1' },
    { name: 'llama.cpp', baseUrl: 'http://127.0.0.1:8080/v1' },
    { name: 'LM Studio', baseUrl: 'http://127.0.0.1:1234/v1' },
  ],
  overridden: [],
};

export function installFakeApp() {
  window.kestrova = {
    events: new EventTarget(),
    App: {
      CancelGeneration: vi.fn().mockResolvedValue(null),
      RefineCV: vi.fn().mockResolvedValue({ success: false, message: '❌ not set up in this test', outputDir: '' }),
      CheckLatex: vi.fn().mockResolvedValue(true),
      ExtractFileText: vi.fn().mockResolvedValue(''),
      GenerateCV: vi.fn().mockResolvedValue({ success: true, message: '✨ CV generated successfully!', outputDir: '/out' }),
      GetAPIKey: vi.fn().mockResolvedValue(''),
      GetImportProgress: vi.fn().mockResolvedValue({ path: '', scanPage: 0, scanPages: 0, readFromScan: false }),
      GetStatus: vi.fn().mockResolvedValue({ apiReady: true, latexReady: true, apiKeyMask: '' }),
      GetTemplates: vi.fn().mockResolvedValue(TEMPLATES),
      ListRecentCVs: vi.fn().mockResolvedValue([]),
      OpenOutputFolder: vi.fn().mockResolvedValue(null),
      OpenPdf: vi.fn().mockResolvedValue(null),
      RenderPdfPage: vi
        .fn()
        .mockImplementation(async (path, page) => ({
          pageCount: 2,
          page,
          width: 1000,
          height: 1414,
          image: `data:image/png;base64,page${page}`,
        })),
      SaveAPIKey: vi.fn().mockResolvedValue(null),
      SelectFile: vi.fn().mockResolvedValue(''),
      GetProviderSettings: vi.fn().mockResolvedValue({ ...PROVIDER_SETTINGS }),
      SaveProviderSettings: vi.fn().mockResolvedValue(null),
      ListModels: vi.fn().mockResolvedValue([]),
      PreviewRedaction: vi.fn().mockResolvedValue('USER DATA:\n[[NAME]]'),
      TestConnection: vi.fn().mockResolvedValue('Connection works: 1 model available'),
    },
  };
  return window.kestrova.App;
}

// What the shell does for a backend event: the bridge script dispatches it
// on window.kestrova.events with the payload as detail.
export function emitBackendEvent(name, payload) {
  window.kestrova.events.dispatchEvent(new CustomEvent(name, { detail: payload }));
}

// One "generation-progress" payload as the backend writes it.
export function progressPayload(stage, text, extra = {}) {
  return { stage, text, attempt: 0, attempts: 0, seconds: 0, ...extra };
}

// jsdom has no 2D canvas; the star field draws nothing there.
HTMLCanvasElement.prototype.getContext = () => null;

beforeEach(() => {
  installFakeApp();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete window.kestrova;
});
