// The backend's bound operations. The desktop shell publishes them under
// window.kestrova.App before the page's script runs; each returns a promise
// that rejects with the error's text. This is the only module that touches
// the bridge.

const app = () => window.kestrova.App;

export const getStatus = () => app().GetStatus();
export const getTemplates = () => app().GetTemplates();
export const generateCV = (request) => app().GenerateCV(request);
export const saveAPIKey = (key) => app().SaveAPIKey(key);
export const openOutputFolder = () => app().OpenOutputFolder();
export const selectFile = (kind) => app().SelectFile(kind);
export const extractFileText = (path) => app().ExtractFileText(path);
export const getImportProgress = () => app().GetImportProgress();
export const getProviderSettings = () => app().GetProviderSettings();
export const saveProviderSettings = (settings) => app().SaveProviderSettings(settings);
export const listModels = (settings) => app().ListModels(settings);
export const testConnection = (settings) => app().TestConnection(settings);
export const previewRedaction = (request) => app().PreviewRedaction(request);
