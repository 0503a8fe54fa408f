import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import ImportTab from '../components/ImportTab.jsx';

const renderTab = (props = {}) => {
  const onGenerate = vi.fn();
  const setGoalJob = vi.fn();
  const view = render(
    <ImportTab
      onGenerate={onGenerate}
      isGenerating={false}
      resultMsg={null}
      goalJob=""
      setGoalJob={setGoalJob}
      {...props}
    />,
  );
  return { onGenerate, setGoalJob, view };
};

const importButton = () => screen.getByRole('button', { name: /import existing cv|click to change file|extracting/i });
const generateButton = () => screen.getByRole('button', { name: /generate with ai|generating/i });

// A promise settled from the outside, to control when an extraction ends.
function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('ImportTab count line', () => {
  it.each([
    { name: 'digit grouping', text: 'a'.repeat(12345), shown: '12,345' },
    { name: 'a short text', text: 'abc', shown: '3' },
    { name: 'UTF-16 code units: a character outside the BMP counts twice', text: '😀x', shown: '3' },
    { name: 'accented letters count once', text: 'éàü', shown: '3' },
  ])('$name', async ({ text, shown }) => {
    const app = window.kestrova.App;
    app.SelectFile.mockResolvedValue('/home/ada/cv.txt');
    app.ExtractFileText.mockResolvedValue(text);
    const user = userEvent.setup();
    renderTab();
    await user.click(importButton());
    expect(await screen.findByTestId('count-line')).toHaveTextContent(
      new RegExp(`^${shown} characters extracted successfully$`),
    );
  });
});

describe('ImportTab import', () => {
  it('extracts the chosen file, names it by its last path element and enables generation', async () => {
    const app = window.kestrova.App;
    app.SelectFile.mockResolvedValue('C:\\Users\\ada\\CV final.docx');
    app.ExtractFileText.mockResolvedValue('Ada Lovelace');
    const user = userEvent.setup();
    const { onGenerate } = renderTab();
    expect(generateButton()).toBeDisabled();

    await user.click(importButton());
    expect(app.SelectFile).toHaveBeenCalledWith('document');
    expect(app.ExtractFileText).toHaveBeenCalledWith('C:\\Users\\ada\\CV final.docx');
    expect(await screen.findByTestId('file-name')).toHaveTextContent('CV final.docx');
    expect(screen.getByText('Click to change file')).toBeInTheDocument();

    await user.type(screen.getByLabelText('💡 AI Instructions'), 'short');
    await user.click(generateButton());
    expect(onGenerate).toHaveBeenCalledWith('Ada Lovelace', 'short');
  });

  it('shows the spinner face and a disabled generate button while extracting', async () => {
    const app = window.kestrova.App;
    const extraction = deferred();
    app.SelectFile.mockResolvedValue('/cv.pdf');
    app.ExtractFileText.mockReturnValue(extraction.promise);
    const user = userEvent.setup();
    renderTab();
    await user.click(importButton());
    expect(screen.getByText('Extracting text...')).toBeInTheDocument();
    expect(generateButton()).toBeDisabled();
    await act(async () => extraction.resolve('text'));
    expect(screen.queryByText('Extracting text...')).not.toBeInTheDocument();
    expect(generateButton()).toBeEnabled();
  });

  it('a failed extraction shows the new file, the error line, no count line, generation disabled', async () => {
    const app = window.kestrova.App;
    app.SelectFile.mockResolvedValueOnce('/a/old.txt').mockResolvedValueOnce('/a/scan.pdf');
    app.ExtractFileText.mockResolvedValueOnce('old text').mockRejectedValueOnce(
      'PDF contains no extractable text (scanned PDF?)',
    );
    const user = userEvent.setup();
    renderTab();
    await user.click(importButton());
    await screen.findByTestId('count-line');
    await user.click(importButton());

    expect(await screen.findByRole('alert')).toHaveTextContent('✕ PDF contains no extractable text (scanned PDF?)');
    expect(screen.getByTestId('file-name')).toHaveTextContent('scan.pdf');
    expect(screen.queryByTestId('count-line')).not.toBeInTheDocument();
    expect(generateButton()).toBeDisabled();
  });

  it.each([
    { name: 'cancelled', select: (m) => m.mockResolvedValueOnce(''), error: null },
    { name: 'failing', select: (m) => m.mockRejectedValueOnce('dialog failed'), error: '✕ dialog failed' },
  ])('a $name dialog keeps the previous file, text and count line', async ({ select, error }) => {
    const app = window.kestrova.App;
    app.SelectFile.mockResolvedValueOnce('/a/first.txt');
    select(app.SelectFile);
    app.ExtractFileText.mockResolvedValue('first text');
    const user = userEvent.setup();
    renderTab();
    await user.click(importButton());
    await screen.findByTestId('count-line');
    await user.click(importButton());

    expect(app.ExtractFileText).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId('file-name')).toHaveTextContent('first.txt');
    expect(screen.getByTestId('count-line')).toHaveTextContent('10 characters extracted successfully');
    if (error) expect(screen.getByRole('alert')).toHaveTextContent(error);
    else expect(screen.queryByRole('alert')).not.toBeInTheDocument();
  });

  it.each([
    { name: 'the first extraction ends last', order: ['second', 'first'] },
    { name: 'the first extraction ends first', order: ['first', 'second'] },
  ])('two imports: the last chosen file wins when $name', async ({ order }) => {
    const app = window.kestrova.App;
    const pending = { first: deferred(), second: deferred() };
    app.SelectFile.mockResolvedValueOnce('/cv/first.pdf').mockResolvedValueOnce('/cv/second.docx');
    app.ExtractFileText.mockImplementation((path) =>
      path.endsWith('first.pdf') ? pending.first.promise : pending.second.promise,
    );
    const user = userEvent.setup();
    const { onGenerate } = renderTab();

    await user.click(importButton());
    await user.click(importButton());
    const texts = { first: 'first file text', second: 'second' };
    for (const which of order) {
      await act(async () => pending[which].resolve(texts[which]));
    }

    expect(screen.getByTestId('file-name')).toHaveTextContent('second.docx');
    expect(screen.getByTestId('count-line')).toHaveTextContent('6 characters extracted successfully');
    expect(screen.queryByText('Extracting text...')).not.toBeInTheDocument();
    await user.click(generateButton());
    expect(onGenerate).toHaveBeenCalledWith('second', '');
  });

  it('a stale extraction that fails leaves the newer file untouched', async () => {
    const app = window.kestrova.App;
    const first = deferred();
    app.SelectFile.mockResolvedValueOnce('/cv/first.pdf').mockResolvedValueOnce('/cv/second.txt');
    app.ExtractFileText.mockReturnValueOnce(first.promise).mockResolvedValueOnce('second');
    const user = userEvent.setup();
    renderTab();
    await user.click(importButton());
    await user.click(importButton());
    await act(async () => first.reject('failed to open PDF'));

    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(screen.getByTestId('file-name')).toHaveTextContent('second.txt');
    expect(screen.getByTestId('count-line')).toHaveTextContent('6 characters');
  });
});

describe('ImportTab while generating and with a result', () => {
  it('disables the inputs, shows the spinner face and keeps the result given (the CV being refined)', () => {
    renderTab({ isGenerating: true, resultMsg: { type: 'success', text: 'done' } });
    expect(importButton()).toBeDisabled();
    expect(screen.getByLabelText('🎯 Target Position')).toBeDisabled();
    expect(screen.getByLabelText('💡 AI Instructions')).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Generating...' })).toBeDisabled();
    expect(screen.getByTestId('result-panel')).toHaveTextContent('done');
  });

  it.each([
    { type: 'error', title: '✕ Error', color: '#EF4444' },
    { type: 'success', title: '✓ Success', color: '#FF8C42' },
  ])('shows a $type result with its title and the message as sent', ({ type, title, color }) => {
    const text = '❌ LaTeX compilation failed:\n  ! Undefined control sequence.';
    renderTab({ resultMsg: { type, text } });
    const panel = screen.getByTestId('result-panel');
    expect(panel).toHaveStyle({ color });
    expect(panel.firstChild).toHaveTextContent(title);
    expect(panel.lastChild.textContent).toBe(text);
  });

  it('passes every keystroke of the target position on', async () => {
    const user = userEvent.setup();
    const { setGoalJob } = renderTab({ goalJob: 'Dev' });
    await user.type(screen.getByLabelText('🎯 Target Position'), 's');
    expect(setGoalJob).toHaveBeenLastCalledWith('Devs');
  });
});

describe('ImportTab scanned documents', () => {
  it('shows the hint of the formats it reads', () => {
    renderTab();
    expect(screen.getByText('PDF, DOCX, ODT or TXT')).toBeInTheDocument();
  });

  it('shows which page of a scan is read, then says the text came from a scan', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const app = window.kestrova.App;
    const extraction = deferred();
    app.SelectFile.mockResolvedValue('/cv/scan.pdf');
    app.ExtractFileText.mockReturnValue(extraction.promise);
    const progress = { path: '/cv/scan.pdf', scanPage: 2, scanPages: 3, readFromScan: false };
    app.GetImportProgress.mockImplementation(async () => progress);
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    renderTab();
    await user.click(importButton());
    await act(async () => vi.advanceTimersByTime(500));
    expect(screen.getByText('Reading the scan (page 2 of 3)…')).toBeInTheDocument();

    Object.assign(progress, { scanPage: 0, scanPages: 0, readFromScan: true });
    await act(async () => extraction.resolve('Jean Dupont'));
    expect(await screen.findByTestId('count-line')).toHaveTextContent(
      /^11 characters extracted successfully \(read from a scan\)$/,
    );
    expect(screen.queryByText(/Reading the scan/)).not.toBeInTheDocument();
  });

  it.each([
    { name: 'another file', progress: { path: '/cv/other.pdf', scanPage: 1, scanPages: 1, readFromScan: true } },
    { name: 'no scan', progress: { path: '/cv/scan.pdf', scanPage: 0, scanPages: 0, readFromScan: false } },
  ])('progress of $name changes nothing', async ({ progress }) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const app = window.kestrova.App;
    const extraction = deferred();
    app.SelectFile.mockResolvedValue('/cv/scan.pdf');
    app.ExtractFileText.mockReturnValue(extraction.promise);
    app.GetImportProgress.mockResolvedValue(progress);
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    renderTab();
    await user.click(importButton());
    await act(async () => vi.advanceTimersByTime(500));
    expect(screen.getByText('Extracting text...')).toBeInTheDocument();
    await act(async () => extraction.resolve('Jean Dupont'));
    expect(await screen.findByTestId('count-line')).toHaveTextContent(/^11 characters extracted successfully$/);
  });
});

describe('ImportTab file dialog', () => {
  it('opens one dialog for a double click, and another once the first has answered', async () => {
    let answer;
    window.kestrova.App.SelectFile.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    window.kestrova.App.ExtractFileText.mockResolvedValue('text');
    render(<ImportTab onGenerate={() => {}} isGenerating={false} resultMsg={null} goalJob="" setGoalJob={() => {}} />);
    await userEvent.dblClick(importButton());
    expect(window.kestrova.App.SelectFile).toHaveBeenCalledTimes(1);
    await act(async () => answer(''));
    await userEvent.click(importButton());
    expect(window.kestrova.App.SelectFile).toHaveBeenCalledTimes(2);
  });
});
