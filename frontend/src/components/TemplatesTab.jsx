import * as api from '../api.js';
import { baseField, focusBorder } from '../fieldStyle.js';
import { baseName } from '../text.js';
import SymbolLabel from './SymbolLabel.jsx';
import ToggleSwitch from './ToggleSwitch.jsx';

const DIVIDER = '1px solid #1A2040';

const SELECTED = {
  background: 'rgba(255,107,26,0.12)',
  border: '1px solid rgba(255,107,26,0.35)',
  color: '#FFFFFF',
  boxShadow: '0 0 12px rgba(255,107,26,0.1)',
};
const UNSELECTED = {
  background: 'transparent',
  border: '1px solid transparent',
  color: '#8892B0',
  boxShadow: 'none',
};

function photoStatus(withPhoto, photoPath) {
  if (!withPhoto) return 'Not included';
  if (!photoPath) return 'No photo selected';
  return `📷 ${baseName(photoPath)}`;
}

export default function TemplatesTab({
  templates,
  templatesAnswered = false,
  selectedTpl,
  setSelectedTpl,
  goalJob,
  setGoalJob,
  photoPath,
  setPhotoPath,
  withPhoto,
  setWithPhoto,
}) {
  const selected = templates.find((t) => t.file === selectedTpl);

  const browsePhoto = async () => {
    try {
      const path = await api.selectFile('photo');
      if (path) setPhotoPath(path);
    } catch (reason) {
      console.error('photo selection failed:', reason);
    }
  };

  return (
    <div className="h-full flex gap-0 overflow-hidden">
      <aside
        className="w-52 shrink-0 flex flex-col overflow-y-auto"
        style={{ borderRight: DIVIDER, background: 'rgba(8,12,24,0.5)' }}
      >
        <div className="p-4" style={{ borderBottom: DIVIDER }}>
          <span className="label" style={{ marginBottom: 4 }}>
            Style
          </span>
          <p className="text-xs" style={{ color: '#8892B0' }}>
            Choose a CV design
          </p>
        </div>
        <div className="p-2 flex flex-col gap-1">
          {templates.length === 0 ? (
            <p className="p-4 text-xs text-center" style={{ color: '#8892B0' }} role="status">
              {templatesAnswered ? 'No templates found' : 'Loading templates...'}
            </p>
          ) : (
            templates.map((tpl) => {
              const isSelected = tpl.file === selectedTpl;
              return (
                <button
                  key={tpl.file}
                  type="button"
                  aria-pressed={isSelected}
                  className="w-full text-left px-3 py-2.5 rounded-lg text-sm transition-all duration-150"
                  style={isSelected ? SELECTED : UNSELECTED}
                  onClick={() => setSelectedTpl(tpl.file)}
                >
                  <span
                    className="mr-2 text-xs"
                    style={{ color: isSelected ? '#FF6B1A' : '#3A4060' }}
                    aria-hidden="true"
                  >
                    ▸
                  </span>
                  {tpl.label}
                </button>
              );
            })
          )}
        </div>
      </aside>

      <div className="flex-1 flex flex-col overflow-hidden">
        <div className="flex-1 p-5 overflow-hidden flex flex-col">
          <span className="label">Preview</span>
          <div
            className="flex-1 flex items-center justify-center rounded-xl overflow-hidden min-h-0"
            style={{ background: '#080C18', border: '1.5px solid #2A3050' }}
          >
            {selected && selected.preview ? (
              <img
                src={selected.preview}
                alt={`Preview ${selected.label}`}
                className="max-h-full max-w-full object-contain rounded-lg"
              />
            ) : (
              <div className="text-center py-12">
                <div className="text-4xl mb-3 opacity-20" aria-hidden="true">
                  📄
                </div>
                <p className="text-sm" style={{ color: '#8892B0' }}>
                  No preview available
                </p>
                {selected && (
                  <p className="font-mono text-xs mt-1" style={{ color: '#3A4060' }}>
                    {selected.file}
                  </p>
                )}
              </div>
            )}
          </div>
        </div>

        <div
          className="shrink-0 p-5 space-y-4"
          style={{ borderTop: DIVIDER, background: 'rgba(8,12,24,0.6)' }}
        >
          <div>
            <label className="label" htmlFor="templates-goal-job">
              <SymbolLabel text="🎯 Target Position" />
            </label>
            <input
              id="templates-goal-job"
              type="text"
              value={goalJob}
              onChange={(e) => setGoalJob(e.target.value)}
              placeholder="e.g. Cybersecurity Engineer, Data Scientist, Cloud Architect..."
              style={baseField}
              {...focusBorder}
            />
          </div>
          <div
            className="flex items-center justify-between px-4 py-3 rounded-lg"
            style={{ background: '#080C18', border: '1.5px solid #2A3050' }}
          >
            <div>
              <p className="text-sm text-white">Profile Photo</p>
              <p className="text-xs mt-0.5" style={{ color: '#8892B0' }} data-testid="photo-status">
                {photoStatus(withPhoto, photoPath)}
              </p>
            </div>
            <div className="flex items-center gap-3">
              {withPhoto && (
                <button
                  type="button"
                  className="text-xs px-3 py-1.5 rounded-lg transition-all duration-200"
                  style={{
                    background: 'rgba(255,107,26,0.15)',
                    border: '1px solid rgba(255,107,26,0.35)',
                    color: '#FF8C42',
                  }}
                  onClick={browsePhoto}
                >
                  Browse...
                </button>
              )}
              <ToggleSwitch value={withPhoto} onChange={setWithPhoto} label="Profile Photo" />
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
