import { useCallback, useEffect, useRef, useState } from 'react';
import { ClipboardListIcon } from '@heroicons/react/solid';
import * as api from '../api.js';
import { NOTIFICATION_MS, TEXLIVE_INSTALL } from '../constants.js';
import { startBreathing } from '../breathing.js';
import { watchMotion } from '../motion.js';
import { CvSessionContext } from '../cvSession.js';
import { reasonText } from '../text.js';
import StarField from './StarField.jsx';
import StatusPill from './StatusPill.jsx';
import Toast from './Toast.jsx';
import TemplatesTab from './TemplatesTab.jsx';
import ImportTab from './ImportTab.jsx';
import ManualTab from './ManualTab.jsx';
import SettingsTab from './SettingsTab.jsx';
import GeneratingOverlay from './GeneratingOverlay.jsx';
import TabBar, { panelId, tabId } from './TabBar.jsx';

const NO_STATUS = { apiReady: false, latexReady: false, apiKeyMask: '' };

const BAR_BORDER = '1px solid #1A2040';

// No CV made in this session yet (or the last generation gave none).
const NO_SESSION = { request: null, versions: [], shown: 0 };

// One version of this session's CV, as the result panel shows it.
const versionOf = (result) => ({ pdfPath: result.pdfPath, text: result.message, warnings: result.warnings || [] });
const successMsg = (version) => ({ type: 'success', ...version });

export default function AppRoot() {
  const [activeTab, setActiveTab] = useState('templates');
  const [status, setStatus] = useState(NO_STATUS);
  const [templates, setTemplates] = useState([]);
  const [templatesAnswered, setTemplatesAnswered] = useState(false);
  const [moving, setMoving] = useState(true);
  const [selectedTpl, setSelectedTpl] = useState('');
  const [goalJob, setGoalJob] = useState('');
  const [photoPath, setPhotoPath] = useState('');
  const [withPhoto, setWithPhoto] = useState(false);
  const [isGenerating, setIsGenerating] = useState(false);
  const [resultMsg, setResultMsg] = useState(null);
  const [notification, setNotification] = useState(null);
  const [outputDir, setOutputDir] = useState(null);
  // The request of the session's CV, its versions and the one shown; a
  // refinement's failure or cancel is told under its field (refineNote).
  const [cvSession, setCvSession] = useState(NO_SESSION);
  const [refineNote, setRefineNote] = useState(null);

  // One timer for the one notification: a newer notification, or the close
  // button, replaces it, so every notification stays its full time.
  const notificationTimer = useRef(null);

  const clearNotificationTimer = () => {
    if (notificationTimer.current !== null) {
      clearTimeout(notificationTimer.current);
      notificationTimer.current = null;
    }
  };

  const showNotification = useCallback((type, text) => {
    clearNotificationTimer();
    setNotification({ type, text });
    notificationTimer.current = setTimeout(() => {
      notificationTimer.current = null;
      setNotification(null);
    }, NOTIFICATION_MS);
  }, []);

  const closeNotification = useCallback(() => {
    clearNotificationTimer();
    setNotification(null);
  }, []);

  useEffect(() => clearNotificationTimer, []);

  // A system without a file-system sandbox for LaTeX is told when the status
  // first carries the note; later status reads carry the same text.
  useEffect(() => {
    if (status.sandboxNote) showNotification('error', status.sandboxNote);
  }, [status.sandboxNote, showNotification]);

  // Animations play only while someone may see them (motion.js); the style
  // sheet holds every CSS animation while the root says "paused".
  useEffect(
    () =>
      watchMotion({
        onChange: (next) => {
          document.documentElement.dataset.motion = next ? 'running' : 'paused';
          setMoving(next);
        },
      }),
    [],
  );

  // The slow endless animations breathe only while the page may move.
  useEffect(() => (moving ? startBreathing() : undefined), [moving]);

  // The element that had the focus when a generation started: it gets the
  // focus back once the overlay closes.
  const focusBeforeOverlay = useRef(null);

  const refreshStatus = useCallback(() => {
    api.getStatus().then(
      (next) => setStatus(next ?? NO_STATUS),
      () => {},
    );
  }, []);

  useEffect(() => {
    refreshStatus();
    api.getTemplates().then(
      (list) => {
        if (Array.isArray(list) && list.length > 0) {
          setTemplates(list);
          setSelectedTpl(list[0].file);
        }
        setTemplatesAnswered(true);
      },
      (reason) => {
        setTemplatesAnswered(true);
        showNotification('error', reasonText(reason));
      },
    );
  }, [refreshStatus, showNotification]);

  const onGenerate = async (userData, instruction = '') => {
    if (!status.apiReady) {
      showNotification('error', 'API key missing — configure it in ⚙ Settings');
      setActiveTab('api');
      return;
    }
    if (!status.latexReady) {
      showNotification('error', `pdflatex not found — install TeX Live: ${TEXLIVE_INSTALL}`);
      return;
    }
    focusBeforeOverlay.current = document.activeElement;
    setIsGenerating(true);
    setResultMsg(null);
    setOutputDir(null);
    setCvSession(NO_SESSION);
    setRefineNote(null);
    const request = {
      userData,
      instruction,
      goalJob,
      templateName: selectedTpl || '',
      withPhoto,
      photoPath: withPhoto ? photoPath : '',
    };
    try {
      const result = await api.generateCV(request);
      if (result.cancelled) {
        // Stopped by the user: said plainly, with no error look and no notification.
        setResultMsg({ type: 'cancelled', text: result.message });
        return;
      }
      if (result.success) {
        const version = versionOf(result);
        setResultMsg(successMsg(version));
        setCvSession({ request, versions: [version], shown: 0 });
        setOutputDir(result.outputDir);
        showNotification('success', '✨ CV generated successfully!');
      } else {
        setResultMsg({ type: 'error', text: result.message, warnings: [], pdfPath: '' });
        // A failed generation still leaves its .tex file in the output folder.
        if (result.outputDir) setOutputDir(result.outputDir);
        showNotification('error', 'Generation failed');
      }
    } catch (reason) {
      const text = reasonText(reason);
      setResultMsg({ type: 'error', text });
      showNotification('error', text);
    } finally {
      setIsGenerating(false);
    }
  };

  // Asks for a change to the version shown; a success becomes the newest
  // version and is shown, the earlier ones stay a step away. Answers whether
  // a new version came.
  const onRefine = async (change) => {
    const base = cvSession.versions[cvSession.shown];
    if (!base || isGenerating) return false;
    focusBeforeOverlay.current = document.activeElement;
    setIsGenerating(true);
    setRefineNote(null);
    try {
      const result = await api.refineCV(cvSession.request, base.pdfPath, change);
      if (result.cancelled) {
        setRefineNote({ type: 'cancelled', text: result.message });
        return false;
      }
      if (!result.success) {
        if (result.outputDir) setOutputDir(result.outputDir);
        setRefineNote({ type: 'error', text: result.message });
        showNotification('error', 'Generation failed');
        return false;
      }
      const version = versionOf(result);
      setCvSession((session) => ({
        ...session,
        versions: [...session.versions, version],
        shown: session.versions.length,
      }));
      setResultMsg(successMsg(version));
      setOutputDir(result.outputDir);
      showNotification('success', '✨ CV generated successfully!');
      return true;
    } catch (reason) {
      const text = reasonText(reason);
      setRefineNote({ type: 'error', text });
      showNotification('error', text);
      return false;
    } finally {
      setIsGenerating(false);
    }
  };

  const onStep = useCallback(
    (index) => {
      const version = cvSession.versions[index];
      if (!version) return;
      setCvSession((session) => ({ ...session, shown: index }));
      setResultMsg(successMsg(version));
      setRefineNote(null);
    },
    [cvSession.versions],
  );

  // What the result panels can do with this session's CV; none before one is made.
  const sessionValue =
    cvSession.versions.length > 0
      ? { versions: cvSession.versions, shown: cvSession.shown, onStep, onRefine, note: refineNote }
      : null;

  // Once the overlay has closed (and the panels are live again), the focus
  // goes back to where the generation was started from.
  useEffect(() => {
    if (isGenerating || focusBeforeOverlay.current === null) return;
    const previous = focusBeforeOverlay.current;
    focusBeforeOverlay.current = null;
    if (previous instanceof HTMLElement && previous.isConnected) previous.focus();
  }, [isGenerating]);

  // The first request of a generation as it would leave this computer.
  const onPreview = (userData, instruction = '') =>
    api.previewRedaction({
      userData,
      instruction,
      goalJob,
      templateName: selectedTpl || '',
      withPhoto,
      photoPath: withPhoto ? photoPath : '',
    });

  const onCancel = () => {
    api.cancelGeneration().catch((reason) => showNotification('error', reasonText(reason)));
  };

  const onSave = async (key) => {
    await api.saveAPIKey(key);
    refreshStatus();
    showNotification('success', 'API key activated!');
  };

  const openFolder = () => {
    api.openOutputFolder().catch((reason) => showNotification('error', reasonText(reason)));
  };

  const panelClass = (id) => (activeTab === id ? 'h-full' : 'h-full hidden');
  // While a generation runs, the overlay is the only thing the keyboard and
  // assistive technology reach: everything else is inert.
  const inert = isGenerating ? { inert: '' } : {};
  const panelProps = (id) => ({
    id: panelId(id),
    role: 'tabpanel',
    'aria-labelledby': tabId(id),
    className: panelClass(id),
    'data-panel': id,
  });

  return (
    <div className="flex flex-col h-screen overflow-hidden" style={{ background: '#050810' }}>
      <StarField moving={moving} />

      <header
        className="flex items-center justify-between px-6 py-3 shrink-0"
        style={{
          background: 'rgba(8,12,24,0.9)',
          borderBottom: BAR_BORDER,
        }}
        {...inert}
      >
        <div className="flex items-center gap-3">
          <div
            className="w-9 h-9 rounded-xl flex items-center justify-center glow-orange"
            style={{
              background: 'linear-gradient(135deg, #FF6B1A, #CC4A00)',
              border: '1px solid rgba(255,107,26,0.5)',
            }}
          >
            <ClipboardListIcon className="w-5 h-5 text-white" aria-hidden="true" />
          </div>
          <div className="flex items-baseline">
            <h1 className="font-display font-bold text-lg text-white tracking-tight">Kestrova</h1>
            <span className="ml-2 font-mono text-xs" style={{ color: '#FF6B1A' }}>
              engine by Kestrova Labs
            </span>
          </div>
        </div>
        <div className="flex items-center gap-3">
          <StatusPill label="AI Engine" ready={status.apiReady} />
          <StatusPill label="LaTeX" ready={status.latexReady} />
          {outputDir != null && (
            <button
              type="button"
              className="font-bold text-xs px-4 py-2 rounded-lg transition-all duration-200 active:scale-95"
              style={{ background: '#FF6B1A', color: '#FFFFFF', boxShadow: '0 0 16px rgba(255,107,26,0.4)' }}
              onClick={openFolder}
            >
              Open CV →
            </button>
          )}
        </div>
      </header>

      {/* The tab bar stays usable by pointer under the overlay, which keeps the keyboard. */}
      <TabBar activeTab={activeTab} onSelect={setActiveTab} />

      <CvSessionContext.Provider value={sessionValue}>
        <main className="flex-1 overflow-hidden relative">
          <div {...panelProps('import')} {...inert}>
            <ImportTab
              onGenerate={onGenerate}
              onPreview={onPreview}
              isGenerating={isGenerating}
              resultMsg={resultMsg}
              goalJob={goalJob}
              setGoalJob={setGoalJob}
            />
          </div>
          <div {...panelProps('manual')} {...inert}>
            <ManualTab onGenerate={onGenerate} onPreview={onPreview} isGenerating={isGenerating} resultMsg={resultMsg} />
          </div>
          <div {...panelProps('templates')} {...inert}>
            <TemplatesTab
              templates={templates}
              templatesAnswered={templatesAnswered}
              selectedTpl={selectedTpl}
              setSelectedTpl={setSelectedTpl}
              goalJob={goalJob}
              setGoalJob={setGoalJob}
              photoPath={photoPath}
              setPhotoPath={setPhotoPath}
              withPhoto={withPhoto}
              setWithPhoto={setWithPhoto}
            />
          </div>
          <div {...panelProps('api')} {...inert}>
            <SettingsTab
              currentKey={status.apiKeyMask}
              onSave={onSave}
              showNotification={showNotification}
              onProviderSaved={refreshStatus}
            />
          </div>
          {isGenerating && <GeneratingOverlay onCancel={onCancel} />}
        </main>
      </CvSessionContext.Provider>

      {notification && (
        <Toast type={notification.type} text={notification.text} onClose={closeNotification} />
      )}

      <footer
        className="flex items-center justify-center px-6 py-2 shrink-0"
        style={{ background: 'rgba(8,12,24,0.7)', borderTop: BAR_BORDER }}
        {...inert}
      >
        <p className="font-mono text-xs text-white">
          © {new Date().getFullYear()} Kestrova — All rights reserved · Crafted by{' '}
          <span style={{ color: '#FF6B1A' }}>Kestrova Labs</span>
        </p>
      </footer>
    </div>
  );
}
