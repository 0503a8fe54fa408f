// Generating a CV in the window with the real backend, the real pdflatex and
// the loopback AI service: from an imported PDF, from the manual form, and a
// generation that fails; the output folder and the header button that opens it.
//
// The AI service answers in the order of REPLIES, one answer per request, the
// last one repeating; the cases below run in order and each takes its share.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdir, readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  answerFileDialog,
  extractedText,
  makePdf,
  recordingOpener,
  removeFolder,
  scratchFolder,
  startFakeGemini,
  workingFolder,
} from './lib/fixtures.mjs';
import { launchKestrova } from './lib/kestrova.mjs';
import { Page, waitUntil } from './lib/page.mjs';
import { repositoryRoot } from './lib/webdriver.mjs';
import { promisify } from 'node:util';

const execFileAsync = promisify(execFile);

const GENERATION_TIMEOUT = 120_000;
// A document with the photo's place (a photo is wanted) and a command no
// package defines: it fails to compile whatever is repaired.
const BROKEN_DOCUMENT =
  '\\documentclass{article}\n\\usepackage{graphicx}\n\\newcommand{\\cvphoto}[1]{\\includegraphics[width=2cm]{#1}}\n' +
  '\\begin{document}\n%% PHOTO_PLACEHOLDER\n\\kestrovaNoSuchMacro\n\\end{document}\n';

async function pdfsIn(folder) {
  const names = await readdir(folder).catch(() => []);
  return names.filter((name) => name.endsWith('.pdf')).sort();
}

describe('generating a CV', () => {
  let scratch;
  let fake;
  let opener;
  let app;
  let page;
  let outputFolder;
  let photo;
  let document;
  let tex;

  before(async () => {
    scratch = await scratchFolder();
    const broken = path.join(scratch, 'broken.tex');
    await writeFile(broken, BROKEN_DOCUMENT);
    fake = await startFakeGemini(scratch, [
      // Import: a filled template with the photo marker, slow enough to look
      // at the overlay and use the tab bar under it.
      { latexFile: path.join(repositoryRoot, 'templates', 'elegant.tex'), delayMs: 8000 },
      // A change asked for under the preview: the same template filled again.
      { latexFile: path.join(repositoryRoot, 'templates', 'elegant.tex'), delayMs: 1500 },
      // Manual form: the chosen template (Elegant) again, so the wanted photo
      // has its place.
      { latexFile: path.join(repositoryRoot, 'templates', 'elegant.tex'), delayMs: 1000 },
      // Cancelled while the service takes its time.
      { latexFile: path.join(repositoryRoot, 'templates', 'swe.tex'), delayMs: 60000 },
      // Failure: the first answer and both repairs.
      { latexFile: broken },
    ]);
    opener = await recordingOpener(scratch);
    photo = path.join(scratch, 'portrait.png');
    await writeFile(photo, await readFile(path.join(repositoryRoot, 'template_previews', 'render.png')));
    document = await makePdf(
      path.join(scratch, 'documents'),
      'cv-import',
      'Camille Martin\n\nAdministratrice syst\\`emes, Nantes.\n\nLinux, Ansible, PostgreSQL.',
    );
    app = await launchKestrova({
      env: {
        GEMINI_API_KEY: 'e2e-generate-key-0123456789abcdef',
        KESTROVA_GEMINI_URL: fake.url,
        KESTROVA_COMPILE_TIMEOUT: '60',
        PATH: `${opener.bin}${path.delimiter}${process.env.PATH}`,
      },
      cwd: await workingFolder(scratch),
    });
    page = new Page(app.session);
    await app.session.setScriptTimeout(30_000);
    outputFolder = path.join(app.env.XDG_DATA_HOME, 'Kestrova', 'output');
  });

  after(async () => {
    await app?.close();
    await fake?.stop();
    await removeFolder(scratch);
  });

  const badgeColour = async (label) => page.colourOf(await page.get({ text: label }));
  const READY = 'rgb(16, 185, 129)';

  it('has no header button and no output folder before the first CV', async () => {
    await waitUntil(async () => (await badgeColour('AI Engine')) === READY, { what: 'the AI Engine badge ready' });
    await waitUntil(async () => (await badgeColour('LaTeX')) === READY, { what: 'the LaTeX badge ready' });
    assert.equal(await page.isShown({ role: 'button', name: 'Open CV →' }), false);

    const answer = await app.session.callOperation('OpenOutputFolder');
    assert.deepEqual(answer, {
      resolved: false,
      reason: "le dossier de sortie n'existe pas encore",
      reasonType: 'string',
    });
    // The data folder is made on the way, the output folder is not.
    assert.ok((await stat(path.dirname(outputFolder))).isDirectory());
    await assert.rejects(stat(outputFolder), { code: 'ENOENT' });
    assert.deepEqual(await opener.opened(), []);
  });

  it('generates from an imported PDF with a photo and opens the output folder', async () => {
    await page.click({ role: 'button', name: 'Elegant', match: 'contains' });
    await page.get({ role: 'image', name: 'Preview Elegant' });
    await page.type({ role: 'textbox', name: '🎯 Target Position' }, 'Ingénieure systèmes & réseaux');
    await page.click({ role: 'switch', name: 'Profile Photo' });
    await page.click({ role: 'button', name: 'Browse...' });
    await answerFileDialog(photo);
    await page.get({ text: '📷 portrait.png' });

    await page.openTab('↗ Import');
    assert.equal(await page.valueOf({ role: 'textbox', name: '🎯 Target Position' }), 'Ingénieure systèmes & réseaux');
    await page.click({ role: 'button', name: 'Import existing CV', match: 'contains' });
    await answerFileDialog(document);
    await page.get({ text: 'characters extracted successfully', match: 'contains' }, { timeout: 20_000 });
    await page.type({ role: 'textbox', name: '💡 AI Instructions' }, 'Mettre en avant Ansible.');

    await page.click({ role: 'button', name: '⚡ GENERATE WITH AI' });
    await page.get({ text: 'Moteur IA en cours' });
    // The overlay follows the backend: the request to the service is under way.
    await page.get({ text: 'Rédaction du code LaTeX', match: 'contains' });
    await page.get({ text: 'Asking the AI engine…' });
    await page.get({ role: 'button', name: 'Generating...' });
    await page.settle();
    await app.session.screenshot('generating-overlay');
    // The panel under the overlay is inert: its controls take no click.
    const generate = await page.get({ role: 'button', name: 'Generating...' });
    await assert.rejects(app.session.click(generate), { error: 'element not interactable' });
    // The tab bar stays usable under it.
    await page.openTab('✎ Manual');
    await page.get({ text: 'Moteur IA en cours' });
    await page.openTab('↗ Import');

    const result = await page.get({ text: '✓ Success' }, { timeout: GENERATION_TIMEOUT });
    await page.notification('✨ CV generated successfully!');
    const blocks = await page.blockTexts(result);
    assert.deepEqual(blocks.slice(0, 2), ['✓ Success', '✨ CV generated successfully!']);
    // Under the message: what the check of the PDF found (the fake answers
    // with the template's own sample person, not the imported CV), then the
    // new CV's first page (looked at below) and its actions.
    assert.match(blocks[2], /^⚠ Sample text of the template still in the PDF: “Amélie Fournier”/m);
    assert.match(blocks[3], /Open PDF\nShow in folder/);
    await page.waitGone({ text: 'Moteur IA en cours' });
    await app.session.screenshot('import-tab-after-generation');

    const pdfs = await pdfsIn(outputFolder);
    assert.equal(pdfs.length, 1, pdfs.join(', '));
    assert.match(pdfs[0], /^cv_kestrova_\d{8}_\d{6}\.pdf$/);
    assert.equal((await readFile(path.join(outputFolder, pdfs[0]))).subarray(0, 5).toString(), '%PDF-');
    tex = path.join(outputFolder, pdfs[0].replace(/\.pdf$/, '.tex'));
    assert.match(await readFile(tex, 'utf8'), /\\cvphoto\{cv_photo_profile\.png\}/);
    assert.deepEqual(
      await readFile(path.join(outputFolder, 'cv_photo_profile.png')),
      await readFile(photo),
      'the photo copy beside the CV',
    );

    const prompts = await fake.prompts();
    assert.equal(prompts.length, 1);
    const userData = await extractedText(document);
    assert.ok(
      prompts[0].includes(
        `USER DATA:\n${userData}\n\nTARGET POSITION: Ingénieure systèmes & réseaux\n` +
          'ADDITIONAL INSTRUCTIONS: Mettre en avant Ansible.\n\nLATEX TEMPLATE SOURCE:\n' +
          (await readFile(path.join(repositoryRoot, 'templates', 'elegant.tex'), 'utf8')),
      ),
      prompts[0].slice(0, 400),
    );
    assert.ok(prompts[0].includes('IMPORTANT: The template contains %% PHOTO_PLACEHOLDER.'));

    await page.click({ role: 'button', name: 'Open CV →' });
    await waitUntil(async () => (await opener.opened()).length === 1, { what: 'the folder opener to run' });
    assert.deepEqual(await opener.opened(), [[outputFolder]]);
  });

  it('opens the output folder through the bound operation once it exists', async () => {
    const answer = await app.session.callOperation('OpenOutputFolder');
    assert.deepEqual(answer, { resolved: true, value: null });
    await waitUntil(async () => (await opener.opened()).length === 2, { what: 'the folder opener to run' });
    assert.deepEqual((await opener.opened())[1], [outputFolder]);
  });

  it('shows the new CV inside the window and opens it or its folder', async () => {
    await page.openTab('↗ Import');
    const preview = await page.get({ role: 'image', name: 'First page of the new CV' }, { timeout: 20_000 });
    const drawn = await page.withElement(preview, 'return [arguments[0].naturalWidth, arguments[0].complete]');
    assert.deepEqual(drawn, [1000, true]);
    const pdfs = await pdfsIn(outputFolder);
    const pdf = path.join(outputFolder, pdfs[0]);
    const count = await app.session.execute(
      'return document.querySelector(\'[data-panel="import"] [data-testid="page-count"]\').textContent',
    );
    const pages = Number((await execFileAsync('pdfinfo', [pdf])).stdout.match(/^Pages:\s+(\d+)$/m)[1]);
    assert.equal(count, pages === 1 ? '1 page' : `${pages} pages`);
    await app.session.screenshot('result-preview');

    await page.click({ role: 'button', name: 'Show every page' });
    const view = await page.get({ role: 'dialog', name: 'Every page of the CV' });
    await page.get({ role: 'image', name: `Page ${pages} of ${pages}` });
    await app.session.screenshot('every-page');
    await page.withElement(view, 'arguments[0].querySelector("button").click()');
    await page.waitGone({ role: 'dialog', name: 'Every page of the CV' });

    await page.click({ role: 'button', name: 'Open PDF' });
    await waitUntil(async () => (await opener.opened()).length === 3, { what: 'the PDF to be opened' });
    assert.deepEqual((await opener.opened())[2], [pdf]);
    await page.click({ role: 'button', name: 'Show in folder' });
    await waitUntil(async () => (await opener.opened()).length === 4, { what: 'the folder to be opened' });
    assert.deepEqual((await opener.opened())[3], [outputFolder]);

    // The recent list names the new CV.
    await page.get({ role: 'button', name: `Open PDF ${pdfs[0]}` });

    // Only PDFs of the output folder are shown or opened.
    const refused = await app.session.callOperation('RenderPdfPage', ['/etc/passwd', 0]);
    assert.deepEqual(refused, { resolved: false, reason: 'cannot use passwd: it is not in the output folder', reasonType: 'string' });
  });

  it('makes a second version on a change asked for, and steps back to the first', async () => {
    await page.openTab('↗ Import');
    const [firstPdf] = await pdfsIn(outputFolder);
    const firstTex = await readFile(path.join(outputFolder, firstPdf.replace(/\.pdf$/, '.tex')));
    await page.type({ role: 'textbox', name: 'Ask for a change' }, 'Tenir sur une page\n');
    await page.get({ text: 'Moteur IA en cours' });
    await page.waitGone({ text: 'Moteur IA en cours' }, { timeout: GENERATION_TIMEOUT });
    await page.get({ text: 'Version 2 of 2' });
    await page.notification('✨ CV generated successfully!');
    await app.session.screenshot('refined-version');

    const secondPdf = firstPdf.replace(/\.pdf$/, '_v2.pdf');
    assert.deepEqual(await pdfsIn(outputFolder), [firstPdf, secondPdf]);
    assert.deepEqual(await readFile(path.join(outputFolder, firstPdf.replace(/\.pdf$/, '.tex'))), firstTex);
    const asked = (await fake.prompts())[1];
    assert.match(asked, /^CHANGE REQUESTED: Tenir sur une page$/m);
    assert.ok(asked.includes('CURRENT CODE:\n\\documentclass'), asked.slice(0, 400));
    assert.ok(asked.includes('%% PHOTO_PLACEHOLDER'), 'the photo call goes back to the marker');
    // The field served: it is empty again.
    assert.equal(await page.isShown({ role: 'button', name: 'Refine' }), true);
    assert.equal(await page.isEnabled(await page.get({ role: 'button', name: 'Refine' })), false);

    await page.click({ role: 'button', name: 'Open PDF' });
    await waitUntil(async () => (await opener.opened()).length === 5, { what: 'the new version to be opened' });
    assert.deepEqual((await opener.opened())[4], [path.join(outputFolder, secondPdf)]);
    await page.click({ role: 'button', name: 'Earlier version' });
    await page.get({ text: 'Version 1 of 2' });
    await page.click({ role: 'button', name: 'Open PDF' });
    await waitUntil(async () => (await opener.opened()).length === 6, { what: 'the first version to be opened' });
    assert.deepEqual((await opener.opened())[5], [path.join(outputFolder, firstPdf)]);
    // Both are in the recent list, with their template.
    await page.get({ role: 'button', name: `Open PDF ${secondPdf}` });
    await page.get({ text: 'Elegant' });
  });

  it('generates from two sections of the manual form', async () => {
    const pdfsBefore = await pdfsIn(outputFolder);
    await page.openTab('✎ Manual');
    const generate = await page.get({ role: 'button', name: '✨ GENERATE WITH AI' });
    await page.get({ text: '0/9 sections filled' });
    await page.get({ text: 'Fill at least 2 sections to generate' });
    assert.equal(await page.isEnabled(generate), false);

    await page.type({ role: 'textbox', name: '🛠 Technical Skills' }, '  C++, Rust, SQL\n');
    await page.type({ role: 'textbox', name: '💬 Profile Summary' }, '   \n  ');
    await page.get({ text: '1/9 sections filled' });
    assert.equal(await page.isEnabled(generate), false);
    await page.type({ role: 'textbox', name: '👤 Identity' }, 'Jeanne Dupont\nNée en 1990');
    await page.get({ text: '2/9 sections filled' });
    await page.waitGone({ text: 'Fill at least 2 sections to generate' });
    assert.equal(await page.isEnabled(generate), true);
    await page.type({ role: 'textbox', name: '💡 AI Instructions' }, 'Ton sobre.');

    await page.click({ role: 'button', name: '✨ GENERATE WITH AI' });
    await page.get({ text: 'Moteur IA en cours' });
    await page.waitGone({ text: 'Moteur IA en cours' }, { timeout: GENERATION_TIMEOUT });
    await page.get({ text: '✨ CV generated successfully!' });
    await page.notification('✨ CV generated successfully!');
    await page.get({ role: 'button', name: 'Open CV →' });

    const prompts = await fake.prompts();
    assert.equal(prompts.length, 3);
    // The filled sections in the form's order, the blank one left out; the
    // target position typed on the Templates tab; the photo rule still on.
    assert.ok(
      prompts[2].startsWith(
        'You are the CV expert of Kestrova.\n\nUSER DATA:\n' +
          'IDENTITY:\nJeanne Dupont\nNée en 1990\n\nTECHNICAL SKILLS:\nC++, Rust, SQL\n\n' +
          'TARGET POSITION: Ingénieure systèmes & réseaux\nADDITIONAL INSTRUCTIONS: Ton sobre.\n\n',
      ),
      prompts[2].slice(0, 400),
    );
    const pdfsAfter = await pdfsIn(outputFolder);
    assert.equal(pdfsAfter.length, pdfsBefore.length + 1, pdfsAfter.join(', '));
  });

  it('stops a generation at once on Cancel and leaves the earlier CVs alone', async () => {
    const before = (await readdir(outputFolder)).sort();
    await page.click({ role: 'button', name: '✨ GENERATE WITH AI' });
    await page.get({ text: 'Asking the AI engine…' });
    await page.click({ role: 'button', name: 'Cancel' });
    await page.waitGone({ text: 'Moteur IA en cours' }, { timeout: 10_000 });
    const result = await page.get({ text: 'Generation cancelled' });
    assert.equal(await page.colourOf(result), 'rgb(136, 146, 176)');
    assert.equal(await page.isShown({ text: 'Generation failed' }), false);
    assert.equal(await page.isShown({ role: 'button', name: 'Open CV →' }), false);
    assert.deepEqual((await readdir(outputFolder)).sort(), before);
    assert.equal((await fake.prompts()).length, 4);
  });

  it("shows the backend's message line by line when the generation fails", async () => {
    await page.click({ role: 'button', name: '✨ GENERATE WITH AI' });
    await page.get({ text: 'Moteur IA en cours' });
    // A new generation hides the previous result and the header button.
    assert.equal(await page.isShown({ role: 'button', name: 'Open CV →' }), false);
    await page.waitGone({ text: 'Moteur IA en cours' }, { timeout: GENERATION_TIMEOUT });
    await page.notification('Generation failed');

    const message = await page.textOf(
      await page.get({ text: '❌ Compilation échouée après 3 tentatives.', match: 'contains' }),
    );
    const lines = message.split('\n');
    assert.deepEqual(lines.slice(0, 3), ['❌ Compilation échouée après 3 tentatives.', '', 'Erreur LaTeX:']);
    assert.deepEqual(lines.slice(-2), ['', `Le fichier .tex est disponible dans ${outputFolder}`]);
    const digest = lines.slice(3, -2);
    assert.deepEqual(
      digest,
      ['! Undefined control sequence.', 'l.6 \\kestrovaNoSuchMacro', 'Undefined commands: \\kestrovaNoSuchMacro (line 6).'],
      message,
    );
    // The .tex file stays in the output folder, which the header button opens.
    assert.equal(await page.isShown({ role: 'button', name: 'Open CV →' }), true);
    await app.session.screenshot('manual-tab-after-failure');

    // The Import tab shows the same result, with its title.
    await page.openTab('↗ Import');
    const title = await page.get({ text: '✕ Error' });
    assert.deepEqual(await page.blockTexts(title), ['✕ Error', message]);

    // One first request and two repairs, each carrying the failure text.
    const prompts = await fake.prompts();
    assert.equal(prompts.length, 7);
    for (const repair of prompts.slice(5)) {
      assert.ok(repair.startsWith('The following LaTeX code failed to compile.\n\nERROR:\n! Undefined control sequence.'));
      assert.ok(repair.includes(`FAULTY CODE:\n${BROKEN_DOCUMENT.trim()}`));
    }
  });
});
