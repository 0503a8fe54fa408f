import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import ResultPanel from '../components/ResultPanel.jsx';

const PDF = '/home/ada/.local/share/Kestrova/output/cv_kestrova_20260101_101010.pdf';
const settle = () => act(async () => {});

let app;
beforeEach(() => {
  app = window.kestrova.App;
});

describe('ResultPanel', () => {
  it.each([
    { type: 'success', title: '✓ Success', colour: 'rgb(255, 140, 66)' },
    { type: 'error', title: '✕ Error', colour: 'rgb(239, 68, 68)' },
    { type: 'cancelled', title: null, colour: 'rgb(136, 146, 176)' },
  ])('$type: title and colour', async ({ type, title, colour }) => {
    render(<ResultPanel type={type} text="the message" />);
    const panel = screen.getByTestId('result-panel');
    expect(panel.style.color).toBe(colour);
    expect(panel.lastChild.textContent).toBe('the message');
    if (title) expect(panel.firstChild.textContent).toBe(title);
    else expect(panel.childNodes).toHaveLength(1);
    // Only a success with a PDF has a preview.
    expect(screen.queryByTestId('result-preview')).not.toBeInTheDocument();
    expect(app.RenderPdfPage).not.toHaveBeenCalled();
  });

  it('a success shows the first page, the number of pages and the two actions', async () => {
    render(<ResultPanel type="success" text="✨ CV generated successfully!" pdfPath={PDF} />);
    expect(screen.getByRole('img', { name: 'Preparing the preview' })).toBeInTheDocument();
    await settle();
    expect(app.RenderPdfPage).toHaveBeenCalledWith(PDF, 0);
    expect(screen.getByRole('img', { name: 'First page of the new CV' })).toHaveAttribute('src', 'data:image/png;base64,page0');
    expect(screen.getByTestId('page-count')).toHaveTextContent('2 pages');

    await userEvent.click(screen.getByRole('button', { name: 'Open PDF' }));
    expect(app.OpenPdf).toHaveBeenCalledWith(PDF);
    await userEvent.click(screen.getByRole('button', { name: 'Show in folder' }));
    expect(app.OpenOutputFolder).toHaveBeenCalledTimes(1);
  });

  it('one page is "1 page"', async () => {
    app.RenderPdfPage.mockResolvedValue({ pageCount: 1, page: 0, width: 1000, height: 1414, image: 'data:image/png;base64,x' });
    render(<ResultPanel type="success" text="ok" pdfPath={PDF} />);
    await settle();
    expect(screen.getByTestId('page-count')).toHaveTextContent(/^1 page$/);
  });

  it('a click on the page shows every page larger; Escape closes it', async () => {
    render(<ResultPanel type="success" text="ok" pdfPath={PDF} />);
    await settle();
    await userEvent.click(screen.getByRole('button', { name: 'Show every page' }));
    await settle();
    const view = screen.getByRole('dialog', { name: 'Every page of the CV' });
    expect(within(view).getAllByRole('img').map((img) => [img.alt, img.getAttribute('src')])).toEqual([
      ['Page 1 of 2', 'data:image/png;base64,page0'],
      ['Page 2 of 2', 'data:image/png;base64,page1'],
    ]);
    // The first page is not asked for twice.
    expect(app.RenderPdfPage.mock.calls).toEqual([
      [PDF, 0],
      [PDF, 1],
    ]);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it.each([
    { what: 'the preview', op: 'RenderPdfPage', press: null, text: 'cannot show cv.pdf: not a readable PDF' },
    { what: 'Open PDF', op: 'OpenPdf', press: 'Open PDF', text: 'cannot use cv.pdf: it is not a PDF' },
    { what: 'Show in folder', op: 'OpenOutputFolder', press: 'Show in folder', text: "le dossier de sortie n'existe pas encore" },
  ])('a failure of $what is shown under the actions', async ({ op, press, text }) => {
    app[op].mockRejectedValue(text);
    render(<ResultPanel type="success" text="ok" pdfPath={PDF} />);
    await settle();
    if (press) await userEvent.click(screen.getByRole('button', { name: press }));
    await settle();
    expect(screen.getByTestId('preview-problem')).toHaveTextContent(text);
  });
});
