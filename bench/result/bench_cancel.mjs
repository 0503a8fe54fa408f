// Cancel to rest in the real window: a generation is started from the Manual
// tab against the loopback fake of the AI service and cancelled in each stage
// that can last (the model request, a rate-limit wait, pdflatex, the pause
// before a recompilation). Measured in the page, from the click on "Cancel"
// to the first frame drawn after the overlay has gone and the result says
// "Generation cancelled". A benchmark: it prints medians, nothing fails on time.
//
//   scripts/with-test-session node bench/result/bench_cancel.mjs
//
// BENCH_RUNS (5) cancels per stage. Needs make build.

import { writeFile } from 'node:fs/promises';
import path from 'node:path';

import { removeFolder, scratchFolder, startFakeGemini, workingFolder } from '../../e2e/lib/fixtures.mjs';
import { launchKestrova } from '../../e2e/lib/kestrova.mjs';
import { Page } from '../../e2e/lib/page.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 5);

const FINE = '\\documentclass{article}\n\\begin{document}\nAda Lovelace\n\\end{document}\n';
// pdflatex loops until it is stopped.
const ENDLESS = '\\documentclass{article}\n\\begin{document}\n\\def\\x{\\x}\\x\n\\end{document}\n';
const BROKEN = '\\documentclass{article}\n\\begin{document}\n\\kestrovaNoSuchMacro\n\\end{document}\n';
const RATE_LIMITED = {
  status: 429,
  body: { error: { code: 429, message: 'Resource has been exhausted', status: 'RESOURCE_EXHAUSTED' } },
};

const STAGES = [
  { name: 'model request', replies: [{ latexFile: 'fine.tex', delayMs: 60000 }], stage: 'Asking the AI engine…' },
  { name: 'rate-limit wait', replies: [RATE_LIMITED], stage: /^Waiting \d+ s for the service/ },
  { name: 'pdflatex', replies: [{ latexFile: 'endless.tex' }], stage: 'Compiling (attempt 1/3)…', settle: 500 },
  // The repair is answered at once; the pause before the next compilation follows.
  { name: 'pause before recompiling', replies: [{ latexFile: 'broken.tex' }, { latexFile: 'broken.tex' }], stage: 'Repairing…', settle: 400 },
];

// Runs in the page: clicks Cancel and answers the milliseconds until a frame
// has been drawn with the overlay gone and the cancelled result shown.
const CANCEL_TO_REST = `
const done = arguments[arguments.length - 1];
const button = [...document.querySelectorAll('[data-testid="generating-overlay"] button')]
  .find((b) => b.textContent.trim() === 'Cancel');
if (!button) { done(-1); return; }
const atRest = () => !document.querySelector('[data-testid="generating-overlay"]')
  && document.querySelector('[data-result="cancelled"]');
const start = performance.now();
const observer = new MutationObserver(() => {
  if (!atRest()) return;
  observer.disconnect();
  requestAnimationFrame(() => done(performance.now() - start));
});
observer.observe(document.body, { childList: true, subtree: true, attributes: true });
button.click();
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function benchStage(scratch, work, stage) {
  const replies = [];
  for (let run = 0; run < RUNS; run += 1) replies.push(...stage.replies);
  const fake = await startFakeGemini(scratch, replies);
  const app = await launchKestrova({
    env: {
      GEMINI_API_KEY: 'bench-cancel-key-0123456789abcdef',
      KESTROVA_GEMINI_URL: fake.url,
      KESTROVA_COMPILE_TIMEOUT: '120',
    },
    cwd: work,
  });
  const page = new Page(app.session);
  const times = [];
  try {
    await app.session.setScriptTimeout(30_000);
    await page.openTab('✎ Manual');
    await page.type({ role: 'textbox', name: '👤 Identity' }, 'Ada Lovelace');
    await page.type({ role: 'textbox', name: '🛠 Technical Skills' }, 'Analytical engines');
    for (let run = 0; run < RUNS; run += 1) {
      await page.click({ role: 'button', name: '✨ GENERATE WITH AI' });
      const match = typeof stage.stage === 'string' ? 'exact' : 'regex';
      const text = typeof stage.stage === 'string' ? stage.stage : stage.stage.source;
      await page.get({ text, match }, { timeout: 30_000 });
      if (stage.settle) await new Promise((resolve) => setTimeout(resolve, stage.settle));
      times.push(await app.session.executeAsync(CANCEL_TO_REST));
      await page.get({ text: 'Generation cancelled' });
    }
  } finally {
    await app.close();
    await fake.stop();
  }
  return times;
}

const scratch = await scratchFolder();
try {
  for (const [name, text] of [['fine.tex', FINE], ['endless.tex', ENDLESS], ['broken.tex', BROKEN]])
    await writeFile(path.join(scratch, name), text);
  const work = await workingFolder(scratch);
  console.log(`| Cancelled during (median of ${RUNS}) | Click to rest | Runs (ms) | Goal |`);
  console.log('|---|---|---|---|');
  for (const stage of STAGES) {
    const times = await benchStage(scratch, work, stage);
    const shown = times.map((t) => t.toFixed(0)).join(', ');
    console.log(`| ${stage.name} | ${median(times).toFixed(1)} ms | ${shown} | under 300 ms |`);
  }
} finally {
  await removeFolder(scratch);
}
