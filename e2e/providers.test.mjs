// A local OpenAI-compatible server chosen in the Settings tab: the models it
// lists, the connection test, and a generation with the contact details kept
// on this computer (the server sees placeholders; the PDF has the details).

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { removeFolder, scratchFolder, startFakeOpenAi, workingFolder } from './lib/fixtures.mjs';
import { launchKestrova } from './lib/kestrova.mjs';
import { Page, waitUntil } from './lib/page.mjs';

const run = promisify(execFile);
const READY = 'rgb(16, 185, 129)';
const GENERATION_TIMEOUT = 90_000;

const NAME = 'Jeanne Dupont';
const EMAIL = 'jeanne.dupont@example.org';
const PHONE = '+33 6 12 34 56 78';

// What a model answers when it kept the placeholders it was given.
const REPLY = '\\documentclass{article}\n\\begin{document}\n[[NAME]]\n\n[[EMAIL_1]]\n\n[[PHONE_1]]\n\nRust, SQL\n\\end{document}\n';

describe('an OpenAI-compatible server, with the contact details kept at home', () => {
  let scratch;
  let fake;
  let app;
  let page;

  before(async () => {
    scratch = await scratchFolder();
    const reply = path.join(scratch, 'reply.tex');
    await writeFile(reply, REPLY);
    fake = await startFakeOpenAi(scratch, [{ latexFile: reply }], { models: ['kestrova-small', 'kestrova-large'] });
    app = await launchKestrova({ env: { KESTROVA_COMPILE_TIMEOUT: '60' }, cwd: await workingFolder(scratch) });
    page = new Page(app.session);
  });

  after(async () => {
    await app?.close();
    await fake?.stop();
    await removeFolder(scratch);
  });

  it('lists the server models, tests the connection and makes the engine ready', async () => {
    await page.openTab('⚙ Settings');
    await app.session.execute('document.querySelector(\'input[name="provider"][value="openai"]\').click()');
    await page.type({ role: 'textbox', name: 'Base URL' }, `${fake.baseUrl}\uE004`);
    const option = await waitUntil(
      async () => (await app.session.findElements('#model option[value="kestrova-large"]'))[0],
      { what: 'the models the server lists' },
    );
    await app.session.click(option);

    await page.click({ role: 'button', name: 'Test connection' });
    await page.get({ text: 'Connection works: 2 models available' });

    await page.click({ role: 'switch', name: 'Keep my contact details on this computer' });
    await page.click({ role: 'button', name: 'Save provider' });
    await waitUntil(async () => (await page.colourOf(await page.get({ text: 'AI Engine' }))) === READY, {
      what: 'the AI Engine badge ready',
    });
  });

  it('generates a CV whose details never reach the server', async () => {
    await page.openTab('✎ Manual');
    await page.type({ role: 'textbox', name: '👤 Identity' }, `${NAME}\n${EMAIL}\n${PHONE}`);
    await page.type({ role: 'textbox', name: '🛠 Technical Skills' }, 'Rust, SQL');
    await page.click({ role: 'button', name: '✨ GENERATE WITH AI' });
    await page.get({ text: '✨ CV generated successfully!' }, { timeout: GENERATION_TIMEOUT });

    const chats = (await fake.requests()).filter((request) => request.path.endsWith('/chat/completions'));
    assert.equal(chats.length, 1);
    const sent = JSON.parse(chats[0].body);
    assert.equal(sent.model, 'kestrova-large');
    for (const detail of [NAME, EMAIL, PHONE, '612345678']) {
      assert.equal(chats[0].body.includes(detail), false, `${detail} was sent`);
    }

    const output = path.join(app.env.XDG_DATA_HOME, 'Kestrova', 'output');
    const pdf = (await readdir(output)).filter((name) => name.endsWith('.pdf'))[0];
    const { stdout } = await run('pdftotext', [path.join(output, pdf), '-']);
    for (const detail of [NAME, EMAIL, PHONE]) assert.ok(stdout.includes(detail), `${detail} missing from the PDF:\n${stdout}`);
  });
});
