import { useEffect, useState } from 'react';
import * as api from '../api.js';
import { reasonText } from '../text.js';

const ACTION_STYLE = { color: '#8892B0', border: '1px solid #1A2040', background: 'rgba(26,32,64,0.4)' };

// The CVs already in the output folder, newest first, each with its ways out
// to the desktop. Read again whenever a generation ends.
export default function RecentCVs({ isGenerating }) {
  const [cvs, setCvs] = useState([]);
  const [problem, setProblem] = useState('');

  useEffect(() => {
    if (isGenerating) return undefined;
    let live = true;
    api.listRecentCVs().then(
      (list) => live && setCvs(Array.isArray(list) ? list : []),
      (reason) => live && setProblem(reasonText(reason)),
    );
    return () => {
      live = false;
    };
  }, [isGenerating]);

  if (cvs.length === 0 && !problem) return null;
  const act = (operation) => operation().catch((reason) => setProblem(reasonText(reason)));

  return (
    <section aria-label="Recent CVs" className="rounded-xl p-4" style={{ border: '1px solid #1A2040' }}>
      <h3 className="label" style={{ marginBottom: 8 }}>
        Recent CVs
      </h3>
      <ul className="space-y-1.5">
        {cvs.map((cv) => (
          <li key={cv.pdfPath} className="flex items-center gap-3 font-mono text-xs" style={{ color: '#8892B0' }}>
            <span className="flex-1 truncate text-white">{cv.name}</span>
            {cv.template && <span data-testid="recent-template">{cv.template}</span>}
            <span>{cv.modified}</span>
            <button
              type="button"
              className="px-2 py-1 rounded-md"
              style={ACTION_STYLE}
              aria-label={`Open PDF ${cv.name}`}
              onClick={() => act(() => api.openPdf(cv.pdfPath))}
            >
              Open PDF
            </button>
            <button
              type="button"
              className="px-2 py-1 rounded-md"
              style={ACTION_STYLE}
              aria-label={`Show in folder ${cv.name}`}
              onClick={() => act(() => api.openOutputFolder())}
            >
              Show in folder
            </button>
          </li>
        ))}
      </ul>
      {problem && (
        <p className="font-mono text-xs mt-2" style={{ color: '#EF4444' }}>
          {problem}
        </p>
      )}
    </section>
  );
}
