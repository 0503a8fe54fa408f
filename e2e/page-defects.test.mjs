// The page at the window's smallest size (980 x 700) through a failed
// generation: the Import panel's layout, the overlay's hold on the keyboard,
// the notification box, one file dialog per double click, and axe-core on
// every tab and state.

import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import {
  answerFileDialog,
  makePdf,
  removeFolder,
  scratchFolder,
  startFakeGemini,
  visibleDialogs,
  workingFolder,
} from './lib/fixtures.mjs';
import { kestrovaBinary, launchKestrova } from './lib/kestrova.mjs';
import { Page, staysTrue, waitUntil } from './lib/page.mjs';
import { repositoryRoot } from './lib/webdriver.mjs';
import { programPid, sendToWindow, windowOf } from './lib/x11.mjs';

const GENERATION_TIMEOUT = 120_000;
const BROKEN_DOCUMENT = '\\documentclass{article}\n\\begin{document}\n\\kestrovaNoSuchMacro\n\\end{document}\n';
const axeSource = path.join(repositoryRoot, 'frontend', 'node_modules', 'axe-core', 'axe.min.js');

// Serious and critical axe-core findings on the page as it is now, but colour
// contrast: the palette stays as designed.
const AXE_SCRIPT = `
const done = arguments[arguments.length - 1];
axe.run(document, { resultTypes: ['violations'] }).then(
  (results) => done(results.violations
    .filter((v) => (v.impact === 'serious' || v.impact === 'critical') && v.id !== 'color-contrast')
    .map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))),
  (error) => done(['axe failed: ' + error]));
`;

describe('the page at 980 x 700', () => {
  let scratch;
  let fake;
  let app;
  let page;
  let windowId;
  let document;

  before(async () => {
    scratch = await scratchFolder();
    const broken = path.join(scratch, 'broken.tex');
    await writeFile(broken, BROKEN_DOCUMENT);
    // A failing generation whose first answer is slow enough to try the
    // keyboard under the overlay.
    fake = await startFakeGemini(scratch, [{ latexFile: broken, delayMs: 5000 }, { latexFile: broken }, { latexFile: broken }]);
    document = await makePdf(path.join(scratch, 'documents'), 'cv-defects', 'Louise Bernard\n\nGeologist, Rennes.');
    app = await launchKestrova({
      env: { GEMINI_API_KEY: 'e2e-defects-key-0123456789abcdef', KESTROVA_GEMINI_URL: fake.url },
      cwd: await workingFolder(scratch),
    });
    page = new Page(app.session);
    await app.session.setScriptTimeout(60_000);
    await app.session.execute(await readFile(axeSource, 'utf8'));
    windowId = await windowOf(await programPid(app.driver, kestrovaBinary));
    const size = await app.session.execute('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(size, [980, 700]);
  });

  after(async () => {
    await app?.close();
    await fake?.stop();
    await removeFolder(scratch);
  });

  const axeFindings = () => app.session.executeAsync(AXE_SCRIPT);
  const active = () => app.session.execute(
    'const e = document.activeElement; return e ? (e.getAttribute("role") || e.tagName) + ":" + e.textContent.trim().slice(0, 40) : null');

  it('declares English, and has its noise grain as a bitmap tile made once', async () => {
    assert.equal(await app.session.execute('return document.documentElement.lang'), 'en');
    const grain = await waitUntil(
      () => app.session.execute('return getComputedStyle(document.documentElement).getPropertyValue("--grain")'),
      { what: 'the grain tile' },
    );
    assert.match(grain.trim(), /^url\("data:image\/png;base64,/);
  });

  it('finds no serious accessibility fault on any tab', async () => {
    for (const tab of ['⬡ Templates', '↗ Import', '✎ Manual', '⚙ Settings']) {
      await page.openTab(tab);
      assert.deepEqual(await axeFindings(), [], tab);
    }
  });

  it('opens one file dialog for a double click on the import area', async () => {
    await page.openTab('↗ Import');
    const area = await page.get({ role: 'button', name: 'Import existing CV', match: 'contains' });
    await page.withElement(area, 'arguments[0].click(); arguments[0].click();');
    await waitUntil(async () => (await visibleDialogs()).length > 0, { timeout: 20_000, what: 'a file dialog' });
    await staysTrue(async () => (await visibleDialogs()).length === 1, { what: 'one file dialog only' });
    await answerFileDialog(document);
    await page.get({ text: 'cv-defects.pdf' });
    await page.get({ text: 'characters extracted successfully', match: 'contains' }, { timeout: 20_000 });
  });

  it('holds the keyboard in the overlay and gives the focus back to the generate button', async () => {
    const generate = await page.get({ role: 'button', name: '⚡ GENERATE WITH AI' });
    await page.withElement(generate, 'arguments[0].focus()');
    await sendToWindow(windowId, ['key', 'Return']);
    await page.get({ role: 'dialog' });
    await waitUntil(async () => (await active())?.startsWith('dialog:'), { what: 'the overlay to take the focus' });
    assert.deepEqual(await axeFindings(), [], 'during a generation');
    // Tab and typing reach nothing under the overlay: the focus moves only
    // between the dialog and its Cancel button.
    await sendToWindow(windowId, ['key', 'Tab', 'Tab', 'Tab', 'type', 'hidden']);
    const focused = await active();
    assert.ok(focused.startsWith('dialog:') || focused === 'BUTTON:Cancel', focused);
    const typed = await app.session.execute(
      'return [...document.querySelectorAll("input, textarea")].map((f) => f.value).filter((v) => v.includes("hidden"))');
    assert.deepEqual(typed, []);
    const inert = await app.session.execute(
      'return [...document.querySelectorAll("header, footer, main > [data-panel]")].every((e) => e.inert)');
    assert.equal(inert, true);

    // Asked in the page itself: the dialog may leave between a lookup and its answer.
    await waitUntil(() => app.session.execute('return !document.querySelector("[role=dialog]")'), {
      timeout: GENERATION_TIMEOUT,
      what: 'the overlay to close',
    });
    await waitUntil(async () => (await active())?.includes('GENERATE WITH AI'), { what: 'the focus back on the button' });
  });

  it('keeps every Import field visible and usable after a long failure', async () => {
    await page.notification('Generation failed');
    const layout = await app.session.execute(`
      const scroller = document.querySelector('[data-testid="import-scroller"]');
      const field = document.getElementById('import-instructions');
      const button = [...scroller.querySelectorAll('button')].find((b) => b.textContent.includes('GENERATE WITH AI'));
      const result = scroller.querySelector('[data-testid="result-panel"]');
      const box = (e) => e.getBoundingClientRect();
      field.scrollIntoView({ block: 'nearest' });
      const f = box(field);
      const hit = document.elementFromPoint(f.left + f.width / 2, f.top + f.height / 2);
      const out = { fieldHeight: f.height, fieldHit: hit === field, fieldAboveButton: f.bottom <= box(button).top,
        overflowX: scroller.scrollWidth > scroller.clientWidth };
      result.scrollIntoView({ block: 'end' });
      const r = box(result);
      const s = box(scroller);
      out.resultInside = r.bottom <= s.bottom + 1 && r.right <= s.right + 1;
      return out;
    `);
    assert.ok(layout.fieldHeight >= 80, JSON.stringify(layout));
    assert.deepEqual(
      { hit: layout.fieldHit, above: layout.fieldAboveButton, overflowX: layout.overflowX, inside: layout.resultInside },
      { hit: true, above: true, overflowX: false, inside: true },
    );
    // Typing goes into the field the user sees.
    const field = await page.get({ role: 'textbox', name: '💡 AI Instructions' });
    await page.session.sendKeys(field, 'Keep it short');
    assert.equal(await page.valueOf({ role: 'textbox', name: '💡 AI Instructions' }), 'Keep it short');
    await app.session.screenshot('import-after-failure-980x700');
  });

  it('lets clicks through the notification box but for its close button, reads over anything, and closes on Escape', async () => {
    await page.notification('Generation failed').catch(async () => {
      // It may have timed out during the previous check: raise it again.
      await page.click({ role: 'button', name: '⚡ GENERATE WITH AI' });
      await waitUntil(() => app.session.execute('return !document.querySelector("[role=dialog]")'), {
        timeout: GENERATION_TIMEOUT,
        what: 'the overlay to close',
      });
      await page.notification('Generation failed');
    });
    const through = await app.session.execute(`
      const box = document.querySelector('[data-notification]');
      const close = box.querySelector('button');
      const b = box.getBoundingClientRect();
      const c = close.getBoundingClientRect();
      const under = document.elementFromPoint(b.left + 10, b.top + b.height / 2);
      const onClose = document.elementFromPoint(c.left + c.width / 2, c.top + c.height / 2);
      return { under: !box.contains(under), close: onClose === close || close.contains(onClose),
        background: getComputedStyle(box).backgroundColor };
    `);
    assert.equal(through.under, true);
    assert.equal(through.close, true);
    assert.match(through.background, /^rgb\(/, 'a solid background');
    assert.deepEqual(await axeFindings(), [], 'with a notification');
    await sendToWindow(windowId, ['key', 'Escape']);
    await page.waitGone({ role: 'notification' }, { timeout: 2000 });
  });
});
