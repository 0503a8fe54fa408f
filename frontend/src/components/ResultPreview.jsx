import { useEffect, useState } from 'react';
import * as api from '../api.js';
import { useCvSession } from '../cvSession.js';
import { reasonText } from '../text.js';
import RefineBox from './RefineBox.jsx';
import VersionStepper from './VersionStepper.jsx';

const pagesText = (count) => (count === 1 ? '1 page' : `${count} pages`);

const ACTION_STYLE = { color: '#FF8C42', border: '1px solid rgba(255,107,26,0.35)', background: 'rgba(255,107,26,0.08)' };

// Every page of the PDF, larger, over the window; Escape or Close ends it.
function PagesView({ pdfPath, pageCount, first, onClose }) {
  const [pages, setPages] = useState([first]);
  const [problem, setProblem] = useState('');

  useEffect(() => {
    let live = true;
    (async () => {
      for (let page = 1; page < pageCount && live; page += 1) {
        try {
          const rendered = await api.renderPdfPage(pdfPath, page);
          if (live) setPages((shown) => [...shown, rendered]);
        } catch (reason) {
          if (live) setProblem(reasonText(reason));
          return;
        }
      }
    })();
    return () => {
      live = false;
    };
  }, [pdfPath, pageCount]);

  useEffect(() => {
    const onKey = (event) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-label="Every page of the CV"
      className="fixed inset-0 z-50 flex flex-col items-center overflow-y-auto py-8 animate-fade-in"
      style={{ background: 'rgba(5,8,16,0.92)' }}
    >
      <button
        type="button"
        className="fixed top-4 right-6 font-mono text-xs px-3 py-1.5 rounded-lg"
        style={ACTION_STYLE}
        onClick={onClose}
      >
        Close
      </button>
      {pages.map((page) => (
        <img
          key={page.page}
          src={page.image}
          alt={`Page ${page.page + 1} of ${pageCount}`}
          className="mb-6 shadow-2xl"
          style={{ width: 'min(820px, 90vw)', background: '#FFFFFF' }}
        />
      ))}
      {problem && (
        <p className="font-mono text-xs" style={{ color: '#EF4444' }}>
          {problem}
        </p>
      )}
    </div>
  );
}

// The new CV inside the window: its first page, its number of pages, and the
// two ways out to the desktop. A click on the page shows every page larger.
// Within the application it also steps between the session's versions and
// asks for a change.
export default function ResultPreview({ pdfPath }) {
  const session = useCvSession();
  const [first, setFirst] = useState(null);
  const [problem, setProblem] = useState('');
  const [enlarged, setEnlarged] = useState(false);

  useEffect(() => {
    let live = true;
    setFirst(null);
    setProblem('');
    api.renderPdfPage(pdfPath, 0).then(
      (rendered) => live && setFirst(rendered),
      (reason) => live && setProblem(reasonText(reason)),
    );
    return () => {
      live = false;
    };
  }, [pdfPath]);

  const act = (operation) => operation(pdfPath).catch((reason) => setProblem(reasonText(reason)));

  return (
    <div className="mt-3" data-testid="result-preview">
      <div className="flex gap-4 items-start">
        <div className="shrink-0 w-40">
          {first ? (
            <button
              type="button"
              className="block rounded-md overflow-hidden transition-transform duration-200 hover:scale-[1.02]"
              style={{ border: '1px solid rgba(255,107,26,0.3)', background: '#FFFFFF' }}
              aria-label="Show every page"
              onClick={() => setEnlarged(true)}
            >
              <img src={first.image} alt="First page of the new CV" className="w-40 block" />
            </button>
          ) : (
            <div
              className="w-40 h-56 rounded-md animate-pulse"
              style={{ background: 'rgba(26,32,64,0.6)' }}
              aria-label="Preparing the preview"
              role="img"
            />
          )}
        </div>
        <div className="flex flex-col gap-2 min-w-0">
          {first && (
            <p className="font-mono text-xs" data-testid="page-count">
              {pagesText(first.pageCount)}
            </p>
          )}
          <div className="flex gap-2">
            <button
              type="button"
              className="font-mono text-xs px-3 py-1.5 rounded-lg"
              style={ACTION_STYLE}
              onClick={() => act(api.openPdf)}
            >
              Open PDF
            </button>
            <button
              type="button"
              className="font-mono text-xs px-3 py-1.5 rounded-lg"
              style={ACTION_STYLE}
              onClick={() => act(() => api.openOutputFolder())}
            >
              Show in folder
            </button>
          </div>
          {session && (
            <VersionStepper count={session.versions.length} shown={session.shown} onStep={session.onStep} />
          )}
          {problem && (
            <p className="font-mono text-xs whitespace-pre-wrap" style={{ color: '#EF4444' }} data-testid="preview-problem">
              {problem}
            </p>
          )}
        </div>
      </div>
      {session && <RefineBox onRefine={session.onRefine} note={session.note} />}
      {enlarged && first && (
        <PagesView pdfPath={pdfPath} pageCount={first.pageCount} first={first} onClose={() => setEnlarged(false)} />
      )}
    </div>
  );
}
