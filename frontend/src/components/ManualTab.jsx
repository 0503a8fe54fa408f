import { useState } from 'react';
import { FORM_SECTIONS } from '../constants.js';
import { baseField, focusBorder } from '../fieldStyle.js';
import { headingOf, trimWhiteSpace } from '../text.js';
import { resultLook } from '../resultLook.js';
import GenerateButton from './GenerateButton.jsx';
import WarningList from './WarningList.jsx';
import SymbolLabel from './SymbolLabel.jsx';
import SentTextPreview from './SentTextPreview.jsx';
import ResultPreview from './ResultPreview.jsx';

const textArea = { ...baseField, lineHeight: 1.6, resize: 'none' };

const EMPTY_SECTIONS = Object.fromEntries(FORM_SECTIONS.map((s) => [s.key, '']));

const isFilled = (text) => trimWhiteSpace(text) !== '';

// The user data text: one block per filled section, in table order, each
// "HEADING:" on its own line above the trimmed text, blocks one empty line apart.
export function assembleUserData(sections) {
  return FORM_SECTIONS.filter((s) => isFilled(sections[s.key] ?? ''))
    .map((s) => `${headingOf(s.label)}:\n${trimWhiteSpace(sections[s.key])}`)
    .join('\n\n');
}

export default function ManualTab({ onGenerate, onPreview, isGenerating, resultMsg }) {
  const [sections, setSections] = useState(EMPTY_SECTIONS);
  const [instructions, setInstructions] = useState('');

  const filled = FORM_SECTIONS.filter((s) => isFilled(sections[s.key])).length;
  const total = FORM_SECTIONS.length;
  const canGenerate = filled >= 2 && !isGenerating;

  const setSection = (key, text) => setSections((prev) => ({ ...prev, [key]: text }));

  const look = resultMsg ? resultLook(resultMsg.type) : undefined;

  return (
    <div className="h-full flex flex-col overflow-hidden">
      <div className="shrink-0 px-6 pt-4 pb-3">
        <div className="flex items-center justify-between mb-2">
          <span className="label" style={{ marginBottom: 0 }}>
            Manual Form
          </span>
          <span className="font-mono text-xs" style={{ color: '#8892B0' }} data-testid="filled-count">
            {filled}/{total} sections filled
          </span>
        </div>
        <div className="h-1 rounded-full overflow-hidden" style={{ background: '#1A2040' }}>
          <div
            className="h-full rounded-full transition-all duration-300"
            data-testid="filled-bar"
            style={{
              width: `${(filled / total) * 100}%`,
              background: 'linear-gradient(90deg, #FF6B1A, #FF8C42)',
            }}
          />
        </div>
      </div>

      <div className="flex-1 overflow-y-auto px-6 pb-4 space-y-4 min-h-0">
        {FORM_SECTIONS.map((s) => (
          <div key={s.key}>
            <label className="label" htmlFor={`manual-${s.key}`}>
              <SymbolLabel text={s.label} />
            </label>
            <textarea
              id={`manual-${s.key}`}
              rows={s.rows}
              placeholder={s.placeholder}
              value={sections[s.key]}
              onChange={(e) => setSection(s.key, e.target.value)}
              disabled={isGenerating}
              style={textArea}
              {...focusBorder}
            />
          </div>
        ))}
        <div>
          <label className="label" htmlFor="manual-instructions">
            <SymbolLabel text="💡 AI Instructions" />
          </label>
          <textarea
            id="manual-instructions"
            rows={2}
            placeholder="e.g. Highlight Go skills and open source projects, keep it concise..."
            value={instructions}
            onChange={(e) => setInstructions(e.target.value)}
            disabled={isGenerating}
            style={textArea}
            {...focusBorder}
          />
        </div>
      </div>

      <div
        className="shrink-0 px-6 py-4 space-y-3"
        style={{ borderTop: '1px solid #1A2040', background: 'rgba(8,12,24,0.6)' }}
      >
        {resultMsg && (
          // Bounded, so that a long message, its warnings and the preview
          // never push the generate button out of a small window.
          <div
            className="rounded-xl p-3 animate-fade-in max-h-[40vh] overflow-y-auto"
            style={look}
            data-testid="manual-result"
            data-result={resultMsg.type}
          >
            <p className="font-mono text-xs whitespace-pre-wrap leading-relaxed">{resultMsg.text}</p>
            <WarningList warnings={resultMsg.warnings} />
            {resultMsg.type === 'success' && resultMsg.pdfPath && <ResultPreview pdfPath={resultMsg.pdfPath} />}
          </div>
        )}
        <GenerateButton
          canGenerate={canGenerate}
          isGenerating={isGenerating}
          glow="0 0 22px rgba(255,107,26,0.35)"
          label="✨ GENERATE WITH AI"
          onClick={() => onGenerate(assembleUserData(sections), instructions)}
        />
        {onPreview && (
          <SentTextPreview disabled={!canGenerate} onPreview={() => onPreview(assembleUserData(sections), instructions)} />
        )}
        {filled < 2 && (
          <p className="text-center font-mono text-xs" style={{ color: '#3A4060' }}>
            Fill at least 2 sections to generate
          </p>
        )}
      </div>
    </div>
  );
}
