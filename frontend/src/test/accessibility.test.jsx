import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import axe from 'axe-core';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import AppRoot from '../components/AppRoot.jsx';

const settle = () => act(async () => {});

// The document around the page is index.html's: its language and title.
const indexHtml = readFileSync(path.resolve(__dirname, '../../index.html'), 'utf8');
beforeEach(() => {
  document.documentElement.lang = /<html lang="([^"]*)"/.exec(indexHtml)[1];
  document.title = /<title>([^<]*)<\/title>/.exec(indexHtml)[1];
});

const panel = (id) => within(document.querySelector(`[data-panel="${id}"]`));

async function renderApp() {
  const view = render(<AppRoot />);
  await settle();
  return view;
}

// Fills two sections of the Manual tab and presses its generate button.
async function generateFromManualTab() {
  await renderApp();
  await userEvent.click(screen.getByRole('tab', { name: 'Manual' }));
  fireEvent.change(screen.getByLabelText('👤 Identity'), { target: { value: 'Ada' } });
  fireEvent.change(screen.getByLabelText('🛠 Technical Skills'), { target: { value: 'Engines' } });
  await userEvent.click(panel('manual').getByRole('button', { name: /generate with ai/i }));
}

// Serious and critical findings of axe-core on the whole document. Colour
// contrast is left to the end-to-end check in the real window (jsdom has no
// layout to measure it) and the palette stays as designed.
async function seriousViolations() {
  const results = await axe.run(document, {
    rules: { 'color-contrast': { enabled: false } },
    resultTypes: ['violations'],
  });
  return results.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

describe('axe-core on every tab and state', () => {
  it.each(['Templates', 'Import', 'Manual', 'Settings'])('finds nothing serious on %s', async (name) => {
    await renderApp();
    await userEvent.click(screen.getByRole('tab', { name }));
    expect(await seriousViolations()).toEqual([]);
  });

  it('finds nothing serious with a notification and during a generation', async () => {
    const app = window.kestrova.App;
    app.GenerateCV.mockReturnValue(new Promise(() => {}));
    await generateFromManualTab();
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(await seriousViolations()).toEqual([]);
  });

  it('finds nothing serious on a result with its preview, versions and change field', async () => {
    const app = window.kestrova.App;
    const success = { success: true, message: '✨ CV generated successfully!', outputDir: '/out', warnings: ['Figures not found in the PDF: 50'] };
    app.GenerateCV.mockResolvedValue({ ...success, pdfPath: '/out/cv.pdf' });
    app.RefineCV.mockResolvedValue({ ...success, pdfPath: '/out/cv_v2.pdf' });
    await generateFromManualTab();
    await settle();
    await userEvent.type(panel('manual').getByLabelText('Ask for a change'), 'shorter{Enter}');
    await settle();
    expect(panel('manual').getByText('Version 2 of 2')).toBeInTheDocument();
    for (const name of ['Manual', 'Import']) {
      await userEvent.click(screen.getByRole('tab', { name }));
      expect(await seriousViolations()).toEqual([]);
    }
  });
});

describe('tab list', () => {
  it('names each tab by its word, labels each panel by its tab, and marks the selected one', async () => {
    await renderApp();
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((t) => t.textContent.trim())).toEqual(['⬡ Templates', '↗ Import', '✎ Manual', '⚙ Settings']);
    expect(within(screen.getByRole('tablist')).getAllByRole('tab').map((t) => t.getAttribute('aria-selected'))).toEqual([
      'true',
      'false',
      'false',
      'false',
    ]);
    expect(screen.getByRole('tabpanel', { name: 'Templates' })).toHaveAttribute('data-panel', 'templates');
  });

  it.each([
    { keys: ['{ArrowRight}'], shown: 'Import' },
    { keys: ['{ArrowRight}', '{ArrowRight}', '{ArrowRight}', '{ArrowRight}'], shown: 'Templates' },
    { keys: ['{ArrowLeft}'], shown: 'Settings' },
    { keys: ['{End}', '{Home}'], shown: 'Templates' },
    { keys: ['{End}'], shown: 'Settings' },
  ])('keys $keys open $shown and move the focus there', async ({ keys, shown }) => {
    await renderApp();
    const user = userEvent.setup();
    await user.tab();
    expect(screen.getByRole('tab', { name: 'Templates' })).toHaveFocus();
    for (const key of keys) await user.keyboard(key);
    const tab = screen.getByRole('tab', { name: shown });
    expect(tab).toHaveFocus();
    expect(tab).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByRole('tabpanel', { name: shown })).toBeVisible();
    expect(screen.getAllByRole('tab').filter((t) => t.tabIndex === 0)).toEqual([tab]);
  });
});

describe('names and language', () => {
  it('hides decorative symbols from the names of fields and buttons', async () => {
    await renderApp();
    await userEvent.click(screen.getByRole('tab', { name: 'Import' }));
    expect(panel('import').getByRole('textbox', { name: 'Target Position' })).toHaveAttribute('id', 'import-goal-job');
    expect(panel('import').getByRole('textbox', { name: 'AI Instructions' })).toHaveAttribute('id', 'import-instructions');
    expect(panel('import').getByRole('button', { name: 'GENERATE WITH AI' })).toBeDisabled();
  });

  it('marks the French texts of the overlay as French', async () => {
    const app = window.kestrova.App;
    app.GenerateCV.mockReturnValue(new Promise(() => {}));
    await generateFromManualTab();
    expect(screen.getByText('Moteur IA en cours').closest('[lang]')).toHaveAttribute('lang', 'fr');
    expect(screen.getByRole('dialog', { name: 'Kestrova' })).toHaveAccessibleDescription(
      "Analyse des données par l'IA...",
    );
  });
});
