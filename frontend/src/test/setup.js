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
    App: {
      CheckLatex: vi.fn().mockResolvedValue(true),
      ExtractFileText: vi.fn().mockResolvedValue(''),
      GenerateCV: vi.fn().mockResolvedValue({ success: true, message: '✨ CV generated successfully!', outputDir: '/out' }),
      GetAPIKey: vi.fn().mockResolvedValue(''),
      GetImportProgress: vi.fn().mockResolvedValue({ path: '', scanPage: 0, scanPages: 0, readFromScan: false }),
      GetStatus: vi.fn().mockResolvedValue({ apiReady: true, latexReady: true, apiKeyMask: '' }),
      GetTemplates: vi.fn().mockResolvedValue(TEMPLATES),
      OpenOutputFolder: vi.fn().mockResolvedValue(null),
      SaveAPIKey: vi.fn().mockResolvedValue(null),
      SelectFile: vi.fn().mockResolvedValue(''),
    },
  };
  return window.kestrova.App;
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
