import { useRef, useState } from 'react';
import * as api from '../api.js';
import { baseField, focusBorder } from '../fieldStyle.js';
import { baseName, reasonText } from '../text.js';
import RecentCVs from './RecentCVs.jsx';
import ResultPanel from './ResultPanel.jsx';
import GenerateButton from './GenerateButton.jsx';
import SymbolLabel from './SymbolLabel.jsx';
import SentTextPreview from './SentTextPreview.jsx';

const textArea = { ...baseField, resize: 'none' };
const input = textArea;

const IDLE_BORDER = '#2A3050';

// How often the page asks how far the reading of a scan is.
const PROGRESS_POLL_MS = 400;
const HOVER_BORDER = 'rgba(255,107,26,0.35)';

export default function ImportTab({ onGenerate, onPreview, isGenerating, resultMsg, goalJob, setGoalJob }) {
  const [fileName, setFileName] = useState('');
  const [extracting, setExtracting] = useState(false);
  const [extractedText, setExtractedText] = useState('');
  const [scanPage, setScanPage] = useState(null);
  const [readFromScan, setReadFromScan] = useState(false);
  const [instructions, setInstructions] = useState('');
  const [error, setError] = useState('');
  const [hovered, setHovered] = useState(false);

  // Numbers each extraction; only the latest one may change the panel, so a
  // slow extraction of an earlier file never overwrites a later file's text.
  const latestImport = useRef(0);

  // Set before the dialog opens and cleared once it has answered: a second
  // click meanwhile (a double click) opens no second dialog.
  const choosing = useRef(false);

  const importFile = async () => {
    if (choosing.current) return;
    choosing.current = true;
    let path;
    try {
      path = await api.selectFile('document');
    } catch (reason) {
      setError(reasonText(reason));
      return;
    } finally {
      choosing.current = false;
    }
    if (!path) return;

    const importId = ++latestImport.current;
    setFileName(baseName(path));
    setError('');
    setExtractedText('');
    setScanPage(null);
    setReadFromScan(false);
    setExtracting(true);
    const isLatest = () => importId === latestImport.current;
    // A scanned PDF takes seconds a page: the backend says which page it reads.
    const poll = setInterval(async () => {
      const progress = await api.getImportProgress().catch(() => null);
      if (isLatest() && progress?.path === path && progress.scanPages > 0) {
        setScanPage({ page: progress.scanPage, pages: progress.scanPages });
      }
    }, PROGRESS_POLL_MS);
    try {
      const text = await api.extractFileText(path);
      const progress = await api.getImportProgress().catch(() => null);
      if (isLatest()) {
        setExtractedText(text ?? '');
        setReadFromScan(progress?.path === path && progress.readFromScan === true);
      }
    } catch (reason) {
      if (isLatest()) setError(reasonText(reason));
    } finally {
      clearInterval(poll);
      if (isLatest()) {
        setExtracting(false);
        setScanPage(null);
      }
    }
  };

  let borderColor = IDLE_BORDER;
  let background = 'rgba(8,12,24,0.5)';
  if (fileName) {
    borderColor = 'rgba(255,107,26,0.6)';
    background = 'rgba(255,107,26,0.06)';
  } else if (hovered) {
    borderColor = HOVER_BORDER;
  }

  let face;
  if (extracting) {
    face = (
      <div className="flex flex-col items-center gap-2">
        <div
          className="w-7 h-7 rounded-full border-2 border-t-transparent animate-spin"
          style={{ borderColor: 'rgba(255,107,26,0.3)', borderTopColor: '#FF6B1A' }}
        />
        <span className="text-sm" style={{ color: '#8892B0' }}>
          {scanPage ? `Reading the scan (page ${scanPage.page} of ${scanPage.pages})…` : 'Extracting text...'}
        </span>
      </div>
    );
  } else if (fileName) {
    face = (
      <div className="flex flex-col items-center gap-1.5">
        <span className="text-2xl" aria-hidden="true">📄</span>
        <span className="text-sm font-mono" style={{ color: '#FF8C42' }} data-testid="file-name">
          {fileName}
        </span>
        <span className="text-xs" style={{ color: '#8892B0' }}>
          Click to change file
        </span>
      </div>
    );
  } else {
    face = (
      <div className="flex flex-col items-center gap-2">
        <span className="text-3xl opacity-30" aria-hidden="true">⬆</span>
        <span className="text-sm font-semibold text-white">Import existing CV</span>
        <span className="text-xs" style={{ color: '#8892B0' }}>
          PDF, DOCX, ODT or TXT
        </span>
      </div>
    );
  }

  const canGenerate = extractedText !== '' && !isGenerating;

  return (
    // The panel scrolls as a whole when the window is too low for it: every
    // field keeps a usable height and nothing lies over another.
    <div className="h-full flex flex-col overflow-y-auto p-6 gap-5" data-testid="import-scroller">
      <div className="shrink-0">
        <span className="label">CV Source</span>
        <button
          type="button"
          className="w-full rounded-xl p-6 text-center transition-all duration-200 group disabled:opacity-50 disabled:cursor-not-allowed"
          style={{ border: `2px dashed ${borderColor}`, background }}
          disabled={isGenerating}
          onMouseEnter={() => setHovered(true)}
          onMouseLeave={() => setHovered(false)}
          onClick={importFile}
        >
          {face}
        </button>
        {error && (
          <p
            className="mt-2 text-xs font-mono px-3 py-2 rounded-lg"
            style={{
              color: '#EF4444',
              background: 'rgba(239,68,68,0.08)',
              border: '1px solid rgba(239,68,68,0.2)',
            }}
            role="alert"
          >
            <span aria-hidden="true">✕ </span>
            {error}
          </p>
        )}
        {extractedText && (
          <div className="mt-2 flex items-center gap-2">
            <span className="w-1.5 h-1.5 rounded-full" style={{ background: '#10B981' }} aria-hidden="true" />
            <span className="text-xs font-mono" style={{ color: '#10B981' }} data-testid="count-line">
              {extractedText.length.toLocaleString()} characters extracted successfully
              {readFromScan && ' (read from a scan)'}
            </span>
          </div>
        )}
      </div>

      <div className="shrink-0">
        <label className="label" htmlFor="import-goal-job">
          <SymbolLabel text="🎯 Target Position" />
        </label>
        <input
          id="import-goal-job"
          type="text"
          value={goalJob}
          onChange={(e) => setGoalJob(e.target.value)}
          placeholder="e.g. Senior Go Developer, Cybersecurity Engineer, Data Scientist..."
          disabled={isGenerating}
          style={input}
          {...focusBorder}
        />
      </div>

      <div className="flex-1 flex flex-col min-h-[8.5rem]">
        <label className="label" htmlFor="import-instructions">
          <SymbolLabel text="💡 AI Instructions" />
        </label>
        <textarea
          id="import-instructions"
          rows={4}
          value={instructions}
          onChange={(e) => setInstructions(e.target.value)}
          placeholder="e.g. Highlight backend skills and open source projects, keep it concise, use a professional tone..."
          disabled={isGenerating}
          className="flex-1 min-h-[6rem]"
          style={textArea}
          {...focusBorder}
        />
      </div>

      <div className="shrink-0">
        <GenerateButton
        canGenerate={canGenerate}
        isGenerating={isGenerating}
        glow="0 0 25px rgba(255,107,26,0.4)"
        label="⚡ GENERATE WITH AI"
        onClick={() => onGenerate(extractedText, instructions)}
        />
        {onPreview && <SentTextPreview disabled={!canGenerate} onPreview={() => onPreview(extractedText, instructions)} />}
      </div>

      {resultMsg && (
        <div className="shrink-0">
          <ResultPanel type={resultMsg.type} text={resultMsg.text} warnings={resultMsg.warnings} pdfPath={resultMsg.pdfPath} />
        </div>
      )}
      <RecentCVs isGenerating={isGenerating} />
    </div>
  );
}
