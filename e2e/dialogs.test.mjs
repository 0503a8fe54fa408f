// The native open-file dialog, opened from the page's buttons and answered
// from the keyboard: the profile photo on the Templates tab and the CV
// document on the Import tab.

import assert from 'node:assert/strict';
import { copyFile, mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  answerFileDialog,
  extractedText,
  makePdf,
  removeFolder,
  scratchFolder,
  workingFolder,
} from './lib/fixtures.mjs';
import { launchKestrova } from './lib/kestrova.mjs';
import { Page, staysTrue } from './lib/page.mjs';
import { repositoryRoot } from './lib/webdriver.mjs';

describe('file dialogs answered from the keyboard', () => {
  let scratch;
  let app;
  let page;
  let photo;
  let document;

  before(async () => {
    scratch = await scratchFolder();
    const pictures = path.join(scratch, 'mes images');
    await mkdir(pictures);
    photo = path.join(pictures, 'photo de profil.png');
    await copyFile(path.join(repositoryRoot, 'template_previews', 'swe.png'), photo);
    document = await makePdf(
      path.join(scratch, 'documents'),
      'cv-jeanne',
      'Jeanne Dupont\n\nIng\\\'enieure logicielle, Lyon.\n\nExp\\\'erience : dix ans de C++ et de Rust.',
    );
    app = await launchKestrova({ env: { GEMINI_API_KEY: undefined }, cwd: await workingFolder(scratch) });
    page = new Page(app.session);
  });

  after(async () => {
    await app?.close();
    await removeFolder(scratch);
  });

  it('picks a photo on the Templates tab and keeps it when the dialog is cancelled', async () => {
    const photoStatus = (text) => page.isShown({ text });
    assert.ok(await photoStatus('Not included'));
    assert.equal(await page.isShown({ role: 'button', name: 'Browse...' }), false);

    await page.click({ role: 'switch', name: 'Profile Photo' });
    await page.get({ text: 'No photo selected' });

    await page.click({ role: 'button', name: 'Browse...' });
    await answerFileDialog(photo);
    await page.get({ text: '📷 photo de profil.png' });

    await page.click({ role: 'button', name: 'Browse...' });
    await answerFileDialog(null);
    await staysTrue(() => photoStatus('📷 photo de profil.png'), { what: 'the chosen photo after a cancel' });

    // Switching the photo off and on again keeps the chosen file.
    await page.click({ role: 'switch', name: 'Profile Photo' });
    await page.get({ text: 'Not included' });
    await page.click({ role: 'switch', name: 'Profile Photo' });
    await page.get({ text: '📷 photo de profil.png' });
  });

  it('imports a PDF on the Import tab, shows its name and count, and keeps them when cancelled', async () => {
    const expected = await extractedText(document);
    assert.match(expected, /Jeanne Dupont/);
    const count = await app.session.execute('return arguments[0].toLocaleString()', [expected.length]);
    const countLine = `${count} characters extracted successfully`;

    await page.openTab('↗ Import');
    const generate = await page.get({ role: 'button', name: '⚡ GENERATE WITH AI' });
    assert.equal(await page.isEnabled(generate), false);
    await page.get({ text: 'PDF, DOCX, ODT or TXT' });

    await page.click({ role: 'button', name: 'Import existing CV', match: 'contains' });
    await answerFileDialog(document);
    await page.get({ text: 'cv-jeanne.pdf' });
    await page.get({ text: 'Click to change file' });
    await page.get({ text: countLine }, { timeout: 20_000 });
    assert.equal(await page.isEnabled(generate), true);

    await page.click({ role: 'button', name: 'Click to change file', match: 'contains' });
    await answerFileDialog(null);
    await staysTrue(
      async () =>
        (await page.isShown({ text: 'cv-jeanne.pdf' })) &&
        (await page.isShown({ text: countLine })) &&
        !(await page.isShown({ role: 'alert' })),
      { what: 'the imported file, its count and no error after a cancel' },
    );
    assert.equal(await page.isEnabled(generate), true);
  });

  it('shows the extraction error of a PDF with neither text nor pictures and leaves nothing to generate from', async () => {
    // (A PDF of pictures only is read as a scan.)
    const scanned = path.join(repositoryRoot, 'backend', 'tests', 'extract', 'fixtures', 'blank.pdf');
    await page.click({ role: 'button', name: 'Click to change file', match: 'contains' });
    await answerFileDialog(scanned);
    const error = await page.get({ role: 'alert' }, { timeout: 20_000 });
    assert.equal(await page.textOf(error), '✕ PDF contains no extractable text (scanned PDF?)');
    await page.get({ text: 'blank.pdf' });
    assert.equal(await page.isShown({ text: 'characters extracted successfully', match: 'contains' }), false);
    assert.equal(await page.isEnabled(await page.get({ role: 'button', name: '⚡ GENERATE WITH AI' })), false);
  });
});
