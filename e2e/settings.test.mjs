// The page's tabs and the Settings tab, starting with no API key anywhere:
// what each tab keeps across switches, a generation refused for want of a
// key, and saving a key into the Secret Service of the test session.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { removeFolder, scratchFolder, workingFolder } from './lib/fixtures.mjs';
import { launchKestrova } from './lib/kestrova.mjs';
import { Page, waitUntil } from './lib/page.mjs';

const run = promisify(execFile);

// The key the program keeps in the Secret Service (attribute item=gemini-api-key).
const KEYRING_ITEM = ['item', 'gemini-api-key'];

async function savedKey() {
  try {
    return (await run('secret-tool', ['lookup', ...KEYRING_ITEM])).stdout;
  } catch (error) {
    if (error.code === 1) return null; // no such item
    throw error;
  }
}

async function forgetSavedKey() {
  try {
    await run('secret-tool', ['clear', ...KEYRING_ITEM]);
  } catch (error) {
    if (error.code !== 1) throw error; // 1: there was nothing to clear
  }
  assert.equal(await savedKey(), null, 'the saved key is still in the keyring');
}

const READY = 'rgb(16, 185, 129)';
const NOT_READY = 'rgb(239, 68, 68)';

describe('tabs and settings, starting without a key', () => {
  let scratch;
  let app;
  let page;

  before(async () => {
    // A key saved by an earlier run would win over every other source.
    await forgetSavedKey();
    scratch = await scratchFolder();
    app = await launchKestrova({ env: { GEMINI_API_KEY: undefined }, cwd: await workingFolder(scratch) });
    page = new Page(app.session);
  });

  after(async () => {
    await app?.close();
    await removeFolder(scratch);
    await forgetSavedKey();
  });

  const badgeColour = async (label) => page.colourOf(await page.get({ text: label }));
  const keyField = { role: 'textbox', name: '🔑 API Key' };

  it('refuses to generate and opens Settings while no key is active', async () => {
    await waitUntil(async () => (await badgeColour('LaTeX')) === READY, { what: 'the LaTeX badge ready' });
    assert.equal(await badgeColour('AI Engine'), NOT_READY);

    await page.openTab('✎ Manual');
    await page.type({ role: 'textbox', name: '👤 Identity' }, 'Jeanne Dupont');
    await page.type({ role: 'textbox', name: '🗣 Languages' }, 'Français, English (C1)');
    await page.click({ role: 'button', name: '✨ GENERATE WITH AI' });
    await page.notification('API key missing — configure it in ⚙ Settings');
    await page.get({ role: 'heading', name: 'AI Engine Settings' });
    assert.equal(await page.isShown({ text: 'Active key' }), false);
    assert.equal(await page.isShown({ text: 'Moteur IA en cours' }), false);
    // It lies over the lower right corner of the panels.
    await page.closeNotification();
  });

  it('keeps what each tab holds when switching tabs', async () => {
    await page.openTab('⬡ Templates');
    await page.type({ role: 'textbox', name: '🎯 Target Position' }, 'Data Scientist');
    const twoColumn = await page.click({ role: 'button', name: 'Two Column', match: 'contains' });
    await page.get({ role: 'image', name: 'Preview Two Column' });
    await page.click({ role: 'switch', name: 'Profile Photo' });
    await page.get({ text: 'No photo selected' });
    await page.settle();
    await app.session.screenshot('templates-tab');

    await page.openTab('↗ Import');
    assert.equal(await page.valueOf({ role: 'textbox', name: '🎯 Target Position' }), 'Data Scientist');
    await page.type({ role: 'textbox', name: '💡 AI Instructions' }, 'Ton direct.');
    await page.settle();
    await app.session.screenshot('import-tab');

    await page.openTab('✎ Manual');
    await page.type({ role: 'textbox', name: '💡 AI Instructions' }, 'Une page.');
    await page.get({ text: '2/9 sections filled' });
    await page.settle();
    await app.session.screenshot('manual-tab');

    await page.openTab('⚙ Settings');
    await page.type(keyField, 'AIza-half-typed');
    await page.click({ role: 'button', name: 'Show key' });
    await page.get({ role: 'button', name: 'Hide key' });

    const rounds = [
      ['⬡ Templates', async () => {
        assert.equal(await page.valueOf({ role: 'textbox', name: '🎯 Target Position' }), 'Data Scientist');
        assert.equal(await page.withElement(twoColumn, 'return arguments[0].getAttribute("aria-pressed")'), 'true');
        await page.get({ role: 'image', name: 'Preview Two Column' });
        await page.get({ text: 'No photo selected' });
      }],
      ['↗ Import', async () => {
        assert.equal(await page.valueOf({ role: 'textbox', name: '🎯 Target Position' }), 'Data Scientist');
        assert.equal(await page.valueOf({ role: 'textbox', name: '💡 AI Instructions' }), 'Ton direct.');
      }],
      ['✎ Manual', async () => {
        assert.equal(await page.valueOf({ role: 'textbox', name: '👤 Identity' }), 'Jeanne Dupont');
        assert.equal(await page.valueOf({ role: 'textbox', name: '🗣 Languages' }), 'Français, English (C1)');
        assert.equal(await page.valueOf({ role: 'textbox', name: '💡 AI Instructions' }), 'Une page.');
        await page.get({ text: '2/9 sections filled' });
      }],
      ['⚙ Settings', async () => {
        assert.equal(await page.valueOf(keyField), 'AIza-half-typed');
        const field = await page.get(keyField);
        assert.equal(await page.withElement(field, 'return arguments[0].type'), 'text');
        await page.get({ role: 'button', name: 'Hide key' });
      }],
    ];
    for (const [tab, check] of [...rounds, ...rounds]) {
      await page.openTab(tab);
      await check();
    }
    // Typing the target position on the Import tab shows on the Templates tab.
    await page.openTab('↗ Import');
    await page.type({ role: 'textbox', name: '🎯 Target Position' }, ' senior');
    await page.openTab('⬡ Templates');
    assert.equal(await page.valueOf({ role: 'textbox', name: '🎯 Target Position' }), 'Data Scientist senior');
  });

  it('refuses a key that is too short and keeps it in the field', async () => {
    await page.openTab('⚙ Settings');
    await page.clear(keyField);
    const short = 'AIzaSyShortKey12345';
    assert.equal(short.length, 19);
    await page.type(keyField, `${short}\n`);
    await page.notification('clé API invalide — elle doit faire au moins 20 caractères');
    assert.equal(await page.valueOf(keyField), short);
    assert.equal(await badgeColour('AI Engine'), NOT_READY);
    assert.equal(await page.isShown({ text: 'Active key' }), false);
    assert.equal(await savedKey(), null);
  });

  it('saves a key typed with spaces around it and shows it masked', async () => {
    const key = 'AIzaSyE2eTestKey-0123456789abcdefghijkl';
    assert.equal(key.length, 39);
    await page.clear(keyField);
    await page.type(keyField, `  ${key}  `);
    await page.click({ role: 'button', name: 'SAVE & ACTIVATE' });
    await page.notification('API key activated!');
    assert.equal(await page.valueOf(keyField), '');
    assert.equal(await page.isEnabled(await page.get({ role: 'button', name: 'SAVE & ACTIVATE' })), false);

    const mask = `${key.slice(0, 4)}${'•'.repeat(31)}${key.slice(-4)}`;
    const card = await page.get({ text: mask });
    assert.deepEqual(await page.blockTexts(card), ['Active key', mask]);
    await page.get({ text: 'READY' });
    await waitUntil(async () => (await badgeColour('AI Engine')) === READY, { what: 'the AI Engine badge ready' });
    assert.equal(await savedKey(), key);
    // The key is never shown whole.
    assert.equal(await app.session.execute('return document.body.innerText.includes(arguments[0])', [key]), false);
    await page.settle();
    await app.session.screenshot('settings-tab');
  });
});
