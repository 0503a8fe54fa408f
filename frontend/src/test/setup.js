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

export function installFakeApp() {
  window.kestrova = {
    events: new EventTarget(),
    App: {
      CancelGeneration: vi.fn().mockResolvedValue(null),
      CheckLatex: vi.fn().mockResolvedValue(true),
      ExtractFileText: vi.fn().mockResolvedValue(''),
      GenerateCV: vi.fn().mockResolvedValue({ success: true, message: '✨ CV generated successfully!', outputDir: '/out' }),
      GetAPIKey: vi.fn().mockResolvedValue(''),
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
