import { useRef, useState } from 'react';
import * as api from '../api.js';
import { baseField, focusBorder } from '../fieldStyle.js';
import { baseName, reasonText } from '../text.js';
import RecentCVs from './RecentCVs.jsx';
import ResultPanel from './ResultPanel.jsx';
import GenerateButton from './GenerateButton.jsx';

const textArea = { ...baseField, resize: 'none' };
const input = textArea;

const IDLE_BORDER = '#2A3050';
const HOVER_BORDER = 'rgba(255,107,26,0.35)';

export default function ImportTab({ onGenerate, isGenerating, resultMsg, goalJob, setGoalJob }) {
  const [fileName, setFileName] = useState('');
  const [extracting, setExtracting] = useState(false);
  const [extractedText, setExtractedText] = useState('');
  const [instructions, setInstructions] = useState('');
  const [error, setError] = useState('');
  const [hovered, setHovered] = useState(false);

  // Numbers each extraction; only the latest one may change the panel, so a
  // slow extraction of an earlier file never overwrites a later file's text.
  const latestImport = useRef(0);

  const importFile = async () => {
    let path;
    try {
      path = await api.selectFile('document');
    } catch (reason) {
      setError(reasonText(reason));
      return;
    }
    if (!path) return;

    const importId = ++latestImport.current;
    setFileName(baseName(path));
    setError('');
    setExtractedText('');
    setExtracting(true);
    try {
      const text = await api.extractFileText(path);
      if (importId === latestImport.current) setExtractedText(text ?? '');
    } catch (reason) {
      if (importId === latestImport.current) setError(reasonText(reason));
    } finally {
      if (importId === latestImport.current) setExtracting(false);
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
          Extracting text...
        </span>
      </div>
    );
  } else if (fileName) {
    face = (
      <div className="flex flex-col items-center gap-1.5">
        <span className="text-2xl">📄</span>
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
        <span className="text-3xl opacity-30">⬆</span>
        <span className="text-sm font-semibold text-white">Import existing CV</span>
        <span className="text-xs" style={{ color: '#8892B0' }}>
          PDF, DOCX or TXT
        </span>
      </div>
    );
  }

  const canGenerate = extractedText !== '' && !isGenerating;

  return (
    <div className="h-full flex flex-col overflow-hidden p-6 gap-5">
      <div>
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
            ✕ {error}
          </p>
        )}
        {extractedText && (
          <div className="mt-2 flex items-center gap-2">
            <span className="w-1.5 h-1.5 rounded-full" style={{ background: '#10B981' }} />
            <span className="text-xs font-mono" style={{ color: '#10B981' }} data-testid="count-line">
              {extractedText.length.toLocaleString()} characters extracted successfully
            </span>
          </div>
        )}
      </div>

      <div>
        <label className="label" htmlFor="import-goal-job">
          🎯 Target Position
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

      <div className="flex-1 flex flex-col min-h-0">
        <label className="label" htmlFor="import-instructions">
          💡 AI Instructions
        </label>
        <textarea
          id="import-instructions"
          rows={4}
          value={instructions}
          onChange={(e) => setInstructions(e.target.value)}
          placeholder="e.g. Highlight backend skills and open source projects, keep it concise, use a professional tone..."
          disabled={isGenerating}
          className="flex-1 min-h-0"
          style={textArea}
          {...focusBorder}
        />
      </div>

      <GenerateButton
        canGenerate={canGenerate}
        isGenerating={isGenerating}
        glow="0 0 25px rgba(255,107,26,0.4)"
        label="⚡ GENERATE WITH AI"
        onClick={() => onGenerate(extractedText, instructions)}
      />

      {resultMsg && !isGenerating && <ResultPanel type={resultMsg.type} text={resultMsg.text} pdfPath={resultMsg.pdfPath} />}
      <RecentCVs isGenerating={isGenerating} />
    </div>
  );
}
