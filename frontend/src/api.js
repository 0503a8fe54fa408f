// The backend's bound operations. The desktop shell publishes them under
// window.kestrova.App before the page's script runs; each returns a promise
// that rejects with the error's text. This is the only module that touches
// the bridge.

const app = () => window.kestrova.App;

export const getStatus = () => app().GetStatus();
export const getTemplates = () => app().GetTemplates();
export const generateCV = (request) => app().GenerateCV(request);
export const refineCV = (request, pdfPath, change) => app().RefineCV(request, pdfPath, change);
export const cancelGeneration = () => app().CancelGeneration();
export const saveAPIKey = (key) => app().SaveAPIKey(key);
export const openOutputFolder = () => app().OpenOutputFolder();
export const openPdf = (path) => app().OpenPdf(path);
export const renderPdfPage = (path, page) => app().RenderPdfPage(path, page);
export const listRecentCVs = () => app().ListRecentCVs();
export const selectFile = (kind) => app().SelectFile(kind);
export const extractFileText = (path) => app().ExtractFileText(path);
export const getImportProgress = () => app().GetImportProgress();
export const getProviderSettings = () => app().GetProviderSettings();
export const saveProviderSettings = (settings) => app().SaveProviderSettings(settings);
export const listModels = (settings) => app().ListModels(settings);
export const testConnection = (settings) => app().TestConnection(settings);
export const previewRedaction = (request) => app().PreviewRedaction(request);

// Backend-to-page events: the shell dispatches each one on
// window.kestrova.events with its payload as the event's detail. Returns the
// function that stops listening.
export function onBackendEvent(name, handler) {
  const target = window.kestrova && window.kestrova.events;
  if (!target) return () => {};
  const listener = (event) => handler(event.detail);
  target.addEventListener(name, listener);
  return () => target.removeEventListener(name, listener);
}

export const PROGRESS_EVENT = 'generation-progress';
