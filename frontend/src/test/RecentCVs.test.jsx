import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import RecentCVs from '../components/RecentCVs.jsx';

const OUT = '/home/ada/.local/share/Kestrova/output';
const LIST = [
  { pdfPath: `${OUT}/cv_kestrova_20261217_070500.pdf`, name: 'cv_kestrova_20261217_070500.pdf', modified: '2026-12-17 07:05', template: 'Corvel' },
  { pdfPath: `${OUT}/cv_kestrova_20261201_090000.pdf`, name: 'cv_kestrova_20261201_090000.pdf', modified: '2026-12-01 09:00', template: '' },
];
const settle = () => act(async () => {});

let app;
beforeEach(() => {
  app = window.kestrova.App;
});

describe('RecentCVs', () => {
  it('shows nothing while the output folder holds no CV', async () => {
    const { container } = render(<RecentCVs isGenerating={false} />);
    await settle();
    expect(container).toBeEmptyDOMElement();
  });

  it('lists the CVs in the order given, each with its template when known, date and actions', async () => {
    app.ListRecentCVs.mockResolvedValue(LIST);
    render(<RecentCVs isGenerating={false} />);
    await settle();
    const rows = within(screen.getByRole('region', { name: 'Recent CVs' })).getAllByRole('listitem');
    expect(rows.map((row) => row.textContent)).toEqual([
      'cv_kestrova_20261217_070500.pdfCorvel2026-12-17 07:05Open PDFShow in folder',
      'cv_kestrova_20261201_090000.pdf2026-12-01 09:00Open PDFShow in folder',
    ]);
    await userEvent.click(screen.getByRole('button', { name: 'Open PDF cv_kestrova_20261201_090000.pdf' }));
    expect(app.OpenPdf).toHaveBeenCalledWith(LIST[1].pdfPath);
    await userEvent.click(screen.getByRole('button', { name: 'Show in folder cv_kestrova_20261217_070500.pdf' }));
    expect(app.OpenOutputFolder).toHaveBeenCalledTimes(1);
  });

  it('reads the list again when a generation ends, not while it runs', async () => {
    const view = render(<RecentCVs isGenerating={false} />);
    await settle();
    view.rerender(<RecentCVs isGenerating />);
    await settle();
    expect(app.ListRecentCVs).toHaveBeenCalledTimes(1);
    app.ListRecentCVs.mockResolvedValue(LIST.slice(0, 1));
    view.rerender(<RecentCVs isGenerating={false} />);
    await settle();
    expect(app.ListRecentCVs).toHaveBeenCalledTimes(2);
    expect(screen.getAllByRole('listitem')).toHaveLength(1);
  });

  it('a failing opener is told under the list', async () => {
    app.ListRecentCVs.mockResolvedValue(LIST);
    app.OpenPdf.mockRejectedValue('cannot use cv.pdf: No such file or directory');
    render(<RecentCVs isGenerating={false} />);
    await settle();
    await userEvent.click(screen.getByRole('button', { name: `Open PDF ${LIST[0].name}` }));
    await settle();
    expect(screen.getByText('cannot use cv.pdf: No such file or directory')).toBeInTheDocument();
  });
});
