import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import AppRoot from '../components/AppRoot.jsx';

let app;
beforeEach(() => {
  app = window.kestrova.App;
});

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const settle = () => act(async () => {});

async function renderApp() {
  const view = render(<AppRoot />);
  await settle();
  return view;
}

const panel = (id) => document.querySelector(`[data-panel="${id}"]`);
const shownPanel = () => document.querySelector('main > [data-panel]:not(.hidden)').dataset.panel;
const badge = (label) => screen.getByText(label).closest('[data-ready]').dataset.ready;
const toast = () => document.querySelector('[data-notification]');
const tab = (label) => screen.getByRole('tab', { name: label });

// Two filled sections make the Manual tab's generate button usable.
function fillManualForm() {
  const form = within(panel('manual'));
  fireEvent.change(form.getByLabelText('👤 Identity'), { target: { value: 'Ada Lovelace' } });
  fireEvent.change(form.getByLabelText('🛠 Technical Skills'), { target: { value: 'Analytical engines' } });
}

const manualGenerate = () => within(panel('manual')).getByRole('button', { name: /generate with ai/i });

describe('AppRoot start-up', () => {
  it('fetches status and templates, selects the first template, shows Templates', async () => {
    app.GetStatus.mockResolvedValue({ apiReady: true, latexReady: false, apiKeyMask: '' });
    await renderApp();
    expect(app.GetStatus).toHaveBeenCalledTimes(1);
    expect(app.GetTemplates).toHaveBeenCalledTimes(1);
    expect(badge('AI Engine')).toBe('true');
    expect(badge('LaTeX')).toBe('false');
    expect(shownPanel()).toBe('templates');
    expect(screen.getByRole('img', { name: 'Preview Corvel' })).toBeInTheDocument();
    expect(screen.getByText('Kestrova')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Open CV →' })).not.toBeInTheDocument();
  });

  it.each([
    ['LaTeX runs without a file-system sandbox on this system', 'LaTeX runs without a file-system sandbox'],
    ['', null],
  ])('a sandbox note %j in the status is shown at start-up', async (note, shown) => {
    app.GetStatus.mockResolvedValue({ apiReady: true, latexReady: true, apiKeyMask: '', sandboxNote: note });
    await renderApp();
    if (shown) expect(toast()).toHaveTextContent(shown);
    else expect(toast()).toBeNull();
  });

  it('a failing template fetch raises its text; a failing status leaves both badges red', async () => {
    app.GetTemplates.mockRejectedValue("no templates found in the 'templates/' folder — check your installation");
    app.GetStatus.mockRejectedValue('bridge down');
    await renderApp();
    expect(toast()).toHaveTextContent("no templates found in the 'templates/' folder — check your installation");
    expect(screen.getByText('No templates found')).toBeInTheDocument();
    expect(badge('AI Engine')).toBe('false');
    expect(badge('LaTeX')).toBe('false');
  });

  it('keeps every panel mounted and shows only the active one', async () => {
    await renderApp();
    for (const [label, id] of [
      ['Import', 'import'],
      ['Manual', 'manual'],
      ['Settings', 'api'],
      ['Templates', 'templates'],
    ]) {
      await userEvent.click(tab(label));
      expect(shownPanel()).toBe(id);
      expect(tab(label)).toHaveClass('tab-btn', 'active');
      expect(document.querySelectorAll('main > [data-panel]')).toHaveLength(4);
    }
  });
});

describe('AppRoot generate handler', () => {
  it.each([
    {
      name: 'no key',
      status: { apiReady: false, latexReady: true, apiKeyMask: '' },
      text: 'API key missing — configure it in ⚙ Settings',
      panelAfter: 'api',
    },
    {
      name: 'no pdflatex',
      status: { apiReady: true, latexReady: false, apiKeyMask: '' },
      text: 'pdflatex not found — install TeX Live: sudo apt install texlive-latex-recommended texlive-latex-extra texlive-fonts-recommended',
      panelAfter: 'manual',
    },
  ])('refuses with $name', async ({ status, text, panelAfter }) => {
    app.GetStatus.mockResolvedValue(status);
    await renderApp();
    await userEvent.click(tab('Manual'));
    fillManualForm();
    await userEvent.click(manualGenerate());
    expect(app.GenerateCV).not.toHaveBeenCalled();
    expect(toast()).toHaveTextContent(text);
    expect(toast()).toHaveStyle({ color: '#EF4444' });
    expect(shownPanel()).toBe(panelAfter);
    expect(screen.queryByTestId('generating-overlay')).not.toBeInTheDocument();
  });

  it.each([
    {
      name: 'success',
      answer: (p) => p.resolve({ success: true, message: '✨ CV generated successfully!', outputDir: '/home/ada/out' }),
      title: '✓ Success',
      message: '✨ CV generated successfully!',
      notification: '✨ CV generated successfully!',
      button: true,
    },
    {
      name: 'unsuccessful result',
      answer: (p) => p.resolve({ success: false, message: '❌ LaTeX compilation failed:\n  line 3', outputDir: '' }),
      title: '✕ Error',
      message: '❌ LaTeX compilation failed:\n  line 3',
      notification: 'Generation failed',
      button: false,
    },
    {
      name: 'failure that left its .tex file in the output folder',
      answer: (p) =>
        p.resolve({
          success: false,
          message: '❌ Compilation échouée après 3 tentatives.\n\nLe fichier .tex est disponible dans /home/ada/out',
          outputDir: '/home/ada/out',
          warnings: ['ignored on failure'],
        }),
      title: '✕ Error',
      message: '❌ Compilation échouée après 3 tentatives.\n\nLe fichier .tex est disponible dans /home/ada/out',
      notification: 'Generation failed',
      button: true,
    },
    {
      name: 'rejection',
      answer: (p) => p.reject('bridge lost'),
      title: '✕ Error',
      message: 'bridge lost',
      notification: 'bridge lost',
      button: false,
    },
  ])('handles a $name', async ({ answer, title, message, notification, button }) => {
    const pending = deferred();
    app.GenerateCV.mockReturnValue(pending.promise);
    await renderApp();
    await userEvent.click(tab('Manual'));
    fillManualForm();
    await userEvent.click(manualGenerate());

    expect(screen.getByTestId('generating-overlay')).toBeInTheDocument();
    expect(within(panel('manual')).getByRole('button', { name: 'Generating...' })).toBeDisabled();
    await act(async () => answer(pending));

    expect(screen.queryByTestId('generating-overlay')).not.toBeInTheDocument();
    const result = within(panel('import')).getByTestId('result-panel');
    expect(result.firstChild).toHaveTextContent(title);
    expect(result.children[1].textContent).toBe(message);
    expect(within(panel('manual')).getByTestId('manual-result').textContent).toBe(message);
    expect(screen.queryByRole('list', { name: 'Warnings' })).not.toBeInTheDocument();
    expect(toast()).toHaveTextContent(notification);
    expect(!!screen.queryByRole('button', { name: 'Open CV →' })).toBe(button);
  });

  it('shows the warnings of a success under the success line, in both tabs', async () => {
    const warnings = ['Figures not found in the PDF: 99.9', 'Sample text of the template still in the PDF: “Léa Marchetti”'];
    app.GenerateCV.mockResolvedValue({
      success: true,
      message: '✨ CV generated successfully!',
      outputDir: '/home/ada/out',
      warnings,
    });
    await renderApp();
    await userEvent.click(tab('Manual'));
    fillManualForm();
    await userEvent.click(manualGenerate());

    for (const id of ['import', 'manual']) {
      const list = within(panel(id)).getByRole('list', { name: 'Warnings' });
      expect(within(list).getAllByRole('listitem').map((item) => item.textContent)).toEqual(warnings.map((w) => `⚠ ${w}`));
      // Under the success line.
      const line = within(panel(id)).getByText('✨ CV generated successfully!');
      expect(line.compareDocumentPosition(list) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    }
    expect(toast()).toHaveTextContent('✨ CV generated successfully!');
    expect(screen.getByRole('button', { name: 'Open CV →' })).toBeInTheDocument();
  });

  it.each([
    { how: 'the Cancel button', press: () => userEvent.click(screen.getByRole('button', { name: 'Cancel' })) },
    { how: 'Escape', press: () => userEvent.keyboard('{Escape}') },
  ])('$how stops the generation; the result says so with no error look', async ({ press }) => {
    const pending = deferred();
    app.GenerateCV.mockReturnValue(pending.promise);
    app.CancelGeneration.mockImplementation(async () => {
      pending.resolve({ success: false, message: 'Generation cancelled', outputDir: '', cancelled: true, pdfPath: '' });
      return null;
    });
    await renderApp();
    await userEvent.click(tab('Manual'));
    fillManualForm();
    await userEvent.click(manualGenerate());

    await press();
    await settle();

    expect(app.CancelGeneration).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId('generating-overlay')).not.toBeInTheDocument();
    const result = within(panel('import')).getByTestId('result-panel');
    expect(result).toHaveAttribute('data-result', 'cancelled');
    expect(result).toHaveTextContent(/^Generation cancelled$/);
    expect(result).not.toHaveTextContent('Error');
    const manual = within(panel('manual')).getByTestId('manual-result');
    expect(manual.textContent).toBe('Generation cancelled');
    expect(manual.style.color).toBe('rgb(136, 146, 176)');
    expect(toast()).not.toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Open CV →' })).not.toBeInTheDocument();
  });

  it('a failing cancel is told, and the generation goes on', async () => {
    const pending = deferred();
    app.GenerateCV.mockReturnValue(pending.promise);
    app.CancelGeneration.mockRejectedValue('bridge lost');
    await renderApp();
    await userEvent.click(tab('Manual'));
    fillManualForm();
    await userEvent.click(manualGenerate());
    await userEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await settle();
    expect(toast()).toHaveTextContent('bridge lost');
    expect(screen.getByTestId('generating-overlay')).toBeInTheDocument();
    await act(async () => pending.resolve({ success: true, message: 'ok', outputDir: '/o' }));
    expect(screen.queryByTestId('generating-overlay')).not.toBeInTheDocument();
  });

  it.each([
    { withPhoto: true, photoPath: '/home/ada/me.png', sent: '/home/ada/me.png' },
    { withPhoto: false, photoPath: '/home/ada/me.png', sent: '' },
  ])('sends the shared values (withPhoto $withPhoto)', async ({ withPhoto, photoPath, sent }) => {
    app.SelectFile.mockResolvedValue(photoPath);
    const user = userEvent.setup();
    await renderApp();
    await user.click(screen.getByRole('button', { name: /Halden/ }));
    await user.click(screen.getByRole('switch', { name: 'Profile Photo' }));
    await user.click(screen.getByRole('button', { name: 'Browse...' }));
    if (!withPhoto) await user.click(screen.getByRole('switch', { name: 'Profile Photo' }));
    await user.click(tab('Import'));
    await user.type(within(panel('import')).getByLabelText('🎯 Target Position'), ' Data Scientist ');
    expect(within(panel('templates')).getByLabelText('🎯 Target Position')).toHaveValue(' Data Scientist ');
    await user.click(tab('Manual'));
    fillManualForm();
    await user.type(within(panel('manual')).getByLabelText('💡 AI Instructions'), 'short');
    await user.click(manualGenerate());

    expect(app.GenerateCV).toHaveBeenCalledWith({
      userData: 'IDENTITY:\nAda Lovelace\n\nTECHNICAL SKILLS:\nAnalytical engines',
      instruction: 'short',
      goalJob: ' Data Scientist ',
      templateName: 'halden.tex',
      withPhoto,
      photoPath: sent,
    });
  });

  it('a refused press after a success keeps the result and the Open CV button', async () => {
    await renderApp();
    await userEvent.click(tab('Manual'));
    fillManualForm();
    await userEvent.click(manualGenerate());
    expect(screen.getByRole('button', { name: 'Open CV →' })).toBeInTheDocument();

    // A key save refreshes the status, which now reports pdflatex missing.
    app.GetStatus.mockResolvedValue({ apiReady: true, latexReady: false, apiKeyMask: '' });
    await userEvent.click(tab('Settings'));
    await userEvent.type(screen.getByLabelText('🔑 API Key'), 'AIzaSyA1234567890abcdefghij{Enter}');
    await userEvent.click(tab('Manual'));
    await userEvent.click(manualGenerate());

    expect(app.GenerateCV).toHaveBeenCalledTimes(1);
    expect(toast()).toHaveTextContent('pdflatex not found');
    expect(screen.getByRole('button', { name: 'Open CV →' })).toBeInTheDocument();
    expect(within(panel('manual')).getByTestId('manual-result')).toHaveTextContent('✨ CV generated successfully!');
  });

  it('Open CV → opens the folder and reports a failure', async () => {
    await renderApp();
    await userEvent.click(tab('Manual'));
    fillManualForm();
    await userEvent.click(manualGenerate());
    await userEvent.click(screen.getByRole('button', { name: 'Close' }));
    const open = screen.getByRole('button', { name: 'Open CV →' });

    await userEvent.click(open);
    expect(app.OpenOutputFolder).toHaveBeenCalledWith();
    expect(toast()).not.toBeInTheDocument();

    app.OpenOutputFolder.mockRejectedValue('output folder does not exist yet');
    await userEvent.click(open);
    expect(toast()).toHaveTextContent('output folder does not exist yet');
  });
});

describe('AppRoot key save', () => {
  it('saves the trimmed key, notifies, then shows the refreshed mask and badge', async () => {
    app.GetStatus.mockResolvedValueOnce({ apiReady: false, latexReady: true, apiKeyMask: '' });
    const refreshed = deferred();
    app.GetStatus.mockReturnValueOnce(refreshed.promise);
    await renderApp();
    await userEvent.click(tab('Settings'));
    await userEvent.type(screen.getByLabelText('🔑 API Key'), '  AIzaSyA1234567890abcdefghijklmnopqrs  ');
    await userEvent.click(screen.getByRole('button', { name: 'SAVE & ACTIVATE' }));

    expect(app.SaveAPIKey).toHaveBeenCalledWith('AIzaSyA1234567890abcdefghijklmnopqrs');
    expect(toast()).toHaveTextContent('API key activated!');
    expect(screen.getByLabelText('🔑 API Key')).toHaveValue('');
    expect(badge('AI Engine')).toBe('false');

    const mask = `AIza${'•'.repeat(27)}pqrs`;
    await act(async () => refreshed.resolve({ apiReady: true, latexReady: true, apiKeyMask: mask }));
    expect(screen.getByTestId('active-key-card')).toHaveTextContent(mask);
    expect(badge('AI Engine')).toBe('true');
  });

  it('a refused key shows the error text and leaves status and field alone', async () => {
    app.SaveAPIKey.mockRejectedValue('clé API invalide — elle doit faire au moins 20 caractères');
    await renderApp();
    await userEvent.click(tab('Settings'));
    await userEvent.type(screen.getByLabelText('🔑 API Key'), 'AIzaShortKey1234567{Enter}');
    expect(toast()).toHaveTextContent('clé API invalide — elle doit faire au moins 20 caractères');
    expect(screen.getByLabelText('🔑 API Key')).toHaveValue('AIzaShortKey1234567');
    expect(app.GetStatus).toHaveBeenCalledTimes(1);
  });
});

describe('AppRoot notifications', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  const advance = (ms) => act(() => vi.advanceTimersByTime(ms));

  // Each press of Open CV → with a failing opener raises one error notification.
  async function appWithNotifier() {
    await renderApp();
    fireEvent.click(tab('Manual'));
    fillManualForm();
    fireEvent.click(manualGenerate());
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    return async (text) => {
      app.OpenOutputFolder.mockRejectedValueOnce(text);
      fireEvent.click(screen.getByRole('button', { name: 'Open CV →' }));
      await settle();
    };
  }

  it('a notification stays 5.5 s', async () => {
    const notify = await appWithNotifier();
    await notify('first');
    await advance(5499);
    expect(toast()).toHaveTextContent('first');
    await advance(1);
    expect(toast()).not.toBeInTheDocument();
  });

  it('a newer notification gets its full 5.5 s, not the rest of the older one', async () => {
    const notify = await appWithNotifier();
    await notify('first');
    await advance(3000);
    await notify('second');
    expect(document.querySelectorAll('[data-notification]')).toHaveLength(1);
    await advance(2500);
    expect(toast()).toHaveTextContent('second');
    await advance(2999);
    expect(toast()).toHaveTextContent('second');
    await advance(1);
    expect(toast()).not.toBeInTheDocument();
  });

  it('the close button hides at once, and a later notification is not cut short', async () => {
    const notify = await appWithNotifier();
    await notify('first');
    await advance(1000);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(toast()).not.toBeInTheDocument();
    await advance(2000);
    await notify('second');
    await advance(5499);
    expect(toast()).toHaveTextContent('second');
    await advance(1);
    expect(toast()).not.toBeInTheDocument();
  });
});

describe('AppRoot notification box', () => {
  it.each([
    { kind: 'error', role: 'alert', live: 'assertive' },
    { kind: 'success', role: 'status', live: 'polite' },
  ])('an $kind is announced $live, lets clicks through but for its close button, and Escape closes it', async ({ kind, role, live }) => {
    if (kind === 'error') app.OpenOutputFolder.mockRejectedValue('no folder');
    await renderApp();
    fireEvent.click(tab('Manual'));
    fillManualForm();
    fireEvent.click(manualGenerate());
    await settle();
    if (kind === 'error') {
      fireEvent.click(screen.getByRole('button', { name: 'Open CV →' }));
      await settle();
    }
    const box = toast();
    expect(box).toHaveAttribute('role', role);
    expect(box).toHaveAttribute('aria-live', live);
    expect(box).toHaveClass('pointer-events-none');
    expect(within(box).getByRole('button', { name: 'Close' })).toHaveClass('pointer-events-auto');
    // A solid background: the text reads over whatever lies under the box.
    expect(box.style.background).toMatch(/^rgb\(/);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(toast()).not.toBeInTheDocument();
  });
});

describe('AppRoot overlay and focus', () => {
  it('makes everything but the overlay inert, holds the focus, and gives it back to the button that started', async () => {
    const answer = deferred();
    app.GenerateCV.mockReturnValue(answer.promise);
    await renderApp();
    await userEvent.click(tab('Manual'));
    fillManualForm();
    manualGenerate().focus();
    await userEvent.keyboard('{Enter}');
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveFocus();
    for (const id of ['import', 'manual', 'templates', 'api']) expect(panel(id)).toHaveAttribute('inert');
    expect(document.querySelector('header')).toHaveAttribute('inert');
    expect(document.querySelector('footer')).toHaveAttribute('inert');
    // The tab bar stays usable by pointer; Tab itself stays in the dialog,
    // between the dialog and its Cancel button.
    expect(document.querySelector('nav')).not.toHaveAttribute('inert');
    await userEvent.tab();
    expect(within(dialog).getByRole('button', { name: 'Cancel' })).toHaveFocus();
    await userEvent.tab();
    expect(dialog).toHaveFocus();
    await act(async () => answer.resolve({ success: true, message: 'done', outputDir: '/out' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(panel('manual')).not.toHaveAttribute('inert');
    expect(manualGenerate()).toHaveFocus();
  });
});

describe('AppRoot template list', () => {
  it.each([
    { name: 'still loading', answer: () => new Promise(() => {}), text: 'Loading templates...' },
    { name: 'answered empty', answer: () => Promise.resolve([]), text: 'No templates found' },
    { name: 'answered nothing', answer: () => Promise.resolve(null), text: 'No templates found' },
  ])('shows "$text" when $name', async ({ answer, text }) => {
    app.GetTemplates.mockImplementation(answer);
    await renderApp();
    expect(within(panel('templates')).getByRole('status')).toHaveTextContent(text);
  });
});

describe('AppRoot refine', () => {
  const first = {
    success: true,
    message: '✨ CV generated successfully!',
    outputDir: '/out',
    warnings: ['Figures not found in the PDF: 50'],
    pdfPath: '/out/cv_1.pdf',
  };
  const version = (n, warnings = []) => ({ ...first, warnings, pdfPath: `/out/cv_1_v${n}.pdf` });
  const importPanel = () => within(panel('import'));
  const changeField = () => importPanel().getByLabelText('Ask for a change');

  async function generateFirst(user) {
    app.GenerateCV.mockResolvedValue(first);
    await renderApp();
    await user.click(tab('Manual'));
    fillManualForm();
    await user.click(manualGenerate());
    await settle();
  }

  it('a change becomes the newest version; the earlier ones are a step away and can be refined too', async () => {
    const user = userEvent.setup();
    await generateFirst(user);
    const sent = app.GenerateCV.mock.calls[0][0];
    expect(importPanel().queryByTestId('version-stepper')).not.toBeInTheDocument();
    const pending = deferred();
    app.RefineCV.mockReturnValueOnce(pending.promise);

    await user.click(tab('Import'));
    await user.type(changeField(), 'fit it on one page{Enter}');
    // The overlay follows the refinement like a generation.
    expect(screen.getByTestId('generating-overlay')).toBeInTheDocument();
    expect(app.RefineCV).toHaveBeenCalledWith(sent, '/out/cv_1.pdf', 'fit it on one page');
    await act(async () => pending.resolve(version(2)));

    expect(screen.queryByTestId('generating-overlay')).not.toBeInTheDocument();
    expect(importPanel().getByText('Version 2 of 2')).toBeInTheDocument();
    expect(app.RenderPdfPage).toHaveBeenLastCalledWith('/out/cv_1_v2.pdf', 0);
    expect(importPanel().queryByRole('list', { name: 'Warnings' })).not.toBeInTheDocument();
    expect(changeField()).toHaveValue('');
    expect(changeField()).toHaveFocus();

    await user.click(importPanel().getByRole('button', { name: 'Earlier version' }));
    expect(importPanel().getByText('Version 1 of 2')).toBeInTheDocument();
    expect(app.RenderPdfPage).toHaveBeenLastCalledWith('/out/cv_1.pdf', 0);
    expect(importPanel().getByRole('list', { name: 'Warnings' })).toHaveTextContent('Figures not found in the PDF: 50');
    expect(importPanel().getByRole('button', { name: 'Earlier version' })).toBeDisabled();
    // The Manual tab shows the same version.
    expect(within(panel('manual')).getByText('Version 1 of 2')).toBeInTheDocument();

    app.RefineCV.mockResolvedValueOnce(version(3));
    await user.type(changeField(), 'put Kubernetes first');
    await user.click(importPanel().getByRole('button', { name: 'Refine' }));
    await settle();
    expect(app.RefineCV).toHaveBeenLastCalledWith(sent, '/out/cv_1.pdf', 'put Kubernetes first');
    expect(importPanel().getByText('Version 3 of 3')).toBeInTheDocument();
    expect(importPanel().getByRole('button', { name: 'Newer version' })).toBeDisabled();
  });

  it.each([
    {
      how: 'failed',
      answer: { success: false, message: '❌ Compilation échouée après 3 tentatives.', outputDir: '/out' },
      role: 'alert',
      toastText: 'Generation failed',
    },
    {
      how: 'cancelled',
      answer: { success: false, message: 'Generation cancelled', outputDir: '', cancelled: true },
      role: 'status',
      toastText: null,
    },
  ])('a $how refinement is told under the field; the shown version and the request stay', async ({ answer, role, toastText }) => {
    const user = userEvent.setup();
    await generateFirst(user);
    await settle();
    app.RefineCV.mockResolvedValueOnce(answer);
    await user.click(tab('Import'));
    await user.type(changeField(), 'fit it on one page{Enter}');
    await settle();

    const note = importPanel().getByTestId('refine-note');
    expect(note).toHaveTextContent(answer.message);
    expect(note).toHaveAttribute('role', role);
    expect(changeField()).toHaveValue('fit it on one page');
    expect(importPanel().getByTestId('result-panel')).toHaveAttribute('data-result', 'success');
    expect(importPanel().queryByTestId('version-stepper')).not.toBeInTheDocument();
    expect(app.RenderPdfPage).toHaveBeenLastCalledWith('/out/cv_1.pdf', 0);
    if (toastText) expect(toast()).toHaveTextContent(toastText);
    else expect(toast()).toHaveTextContent('✨ CV generated successfully!');
  });

  it('an empty change is not sent; a new generation starts a new session', async () => {
    const user = userEvent.setup();
    await generateFirst(user);
    await user.click(tab('Import'));
    await user.type(changeField(), '   ');
    expect(importPanel().getByRole('button', { name: 'Refine' })).toBeDisabled();
    await user.type(changeField(), '{Enter}');
    expect(app.RefineCV).not.toHaveBeenCalled();

    app.RefineCV.mockResolvedValueOnce(version(2));
    await user.clear(changeField());
    await user.type(changeField(), 'shorter{Enter}');
    await settle();
    expect(importPanel().getByText('Version 2 of 2')).toBeInTheDocument();

    const pending = deferred();
    app.GenerateCV.mockReturnValueOnce(pending.promise);
    await user.click(tab('Manual'));
    await user.click(manualGenerate());
    // The earlier CV is no longer shown while the new one is made.
    expect(importPanel().queryByTestId('result-panel')).not.toBeInTheDocument();
    await act(async () => pending.resolve({ ...first, pdfPath: '/out/cv_2.pdf' }));
    expect(importPanel().queryByTestId('version-stepper')).not.toBeInTheDocument();
    app.RefineCV.mockResolvedValueOnce(version(2));
    await user.click(tab('Import'));
    await user.type(changeField(), 'shorter{Enter}');
    expect(app.RefineCV).toHaveBeenLastCalledWith(expect.anything(), '/out/cv_2.pdf', 'shorter');
  });
});
