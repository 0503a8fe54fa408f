import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import TemplatesTab from '../components/TemplatesTab.jsx';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const CATALOGUE = [
  { file: 'corvel.tex', label: 'Corvel', preview: PNG },
  { file: 'halden.tex', label: 'Halden', preview: '' },
];

// Holds the state the way AppRoot does, so the tab can be driven by clicks.
function Harness({ initial = {}, templates = CATALOGUE }) {
  const [selectedTpl, setSelectedTpl] = useState(initial.selectedTpl ?? '');
  const [goalJob, setGoalJob] = useState('');
  const [photoPath, setPhotoPath] = useState(initial.photoPath ?? '');
  const [withPhoto, setWithPhoto] = useState(initial.withPhoto ?? false);
  return (
    <TemplatesTab
      templates={templates}
      selectedTpl={selectedTpl}
      setSelectedTpl={setSelectedTpl}
      goalJob={goalJob}
      setGoalJob={setGoalJob}
      photoPath={photoPath}
      setPhotoPath={setPhotoPath}
      withPhoto={withPhoto}
      setWithPhoto={setWithPhoto}
    />
  );
}

const photoStatus = () => screen.getByTestId('photo-status');

describe('TemplatesTab preview', () => {
  it.each([
    { name: 'empty catalogue', templates: [], selectedTpl: '', image: null, file: null, loading: true },
    { name: 'template with a preview', templates: CATALOGUE, selectedTpl: 'corvel.tex', image: 'Preview Corvel' },
    { name: 'template without a preview', templates: CATALOGUE, selectedTpl: 'halden.tex', image: null, file: 'halden.tex' },
    { name: 'selection matching no entry', templates: CATALOGUE, selectedTpl: 'gone.tex', image: null, file: null },
  ])('$name', ({ templates, selectedTpl, image, file, loading = false }) => {
    render(<Harness templates={templates} initial={{ selectedTpl }} />);
    expect(!!screen.queryByText('Loading templates...')).toBe(loading);
    if (image) {
      expect(screen.getByRole('img', { name: image })).toHaveAttribute('src', PNG);
      expect(screen.queryByText('No preview available')).not.toBeInTheDocument();
    } else {
      expect(screen.queryByRole('img')).not.toBeInTheDocument();
      expect(screen.getByText('📄')).toBeInTheDocument();
      expect(screen.getByText('No preview available')).toBeInTheDocument();
      if (file) expect(screen.getByText(file)).toBeInTheDocument();
      else expect(screen.queryByText(/\.tex$/)).not.toBeInTheDocument();
    }
  });

  it('selects a template by its button', async () => {
    const user = userEvent.setup();
    render(<Harness initial={{ selectedTpl: 'corvel.tex' }} />);
    await user.click(screen.getByRole('button', { name: /Halden/ }));
    expect(screen.getByRole('button', { name: /Halden/ })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('button', { name: /Corvel/ })).toHaveAttribute('aria-pressed', 'false');
    expect(screen.getByText('halden.tex')).toBeInTheDocument();
  });
});

describe('TemplatesTab photo', () => {
  it.each([
    { withPhoto: false, photoPath: '/home/ada/me.png', line: 'Not included', browse: false },
    { withPhoto: true, photoPath: '', line: 'No photo selected', browse: true },
    { withPhoto: true, photoPath: '/home/ada/me.png', line: '📷 me.png', browse: true },
    { withPhoto: true, photoPath: 'C:\\Users\\ada\\Pictures\\me.jpg', line: '📷 me.jpg', browse: true },
    { withPhoto: true, photoPath: '/mixed\\dir/pic.jpeg', line: '📷 pic.jpeg', browse: true },
  ])('withPhoto $withPhoto, path "$photoPath": "$line"', ({ withPhoto, photoPath, line, browse }) => {
    render(<Harness initial={{ withPhoto, photoPath }} />);
    expect(photoStatus().textContent).toBe(line);
    expect(!!screen.queryByRole('button', { name: 'Browse...' })).toBe(browse);
    expect(screen.getByRole('switch')).toHaveAttribute('aria-checked', String(withPhoto));
  });

  it('switching off keeps the photo, switching on shows it again', async () => {
    const user = userEvent.setup();
    render(<Harness initial={{ withPhoto: true, photoPath: '/p/me.png' }} />);
    await user.click(screen.getByRole('switch'));
    expect(photoStatus().textContent).toBe('Not included');
    await user.click(screen.getByRole('switch'));
    expect(photoStatus().textContent).toBe('📷 me.png');
  });

  it('browse: a chosen file replaces the photo, a cancelled dialog keeps it, a failing one is only logged', async () => {
    const app = window.kestrova.App;
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    app.SelectFile.mockResolvedValueOnce('/p/new.png').mockResolvedValueOnce('').mockRejectedValueOnce('no dialog');
    const user = userEvent.setup();
    render(<Harness initial={{ withPhoto: true, photoPath: '/p/old.png' }} />);
    const browse = screen.getByRole('button', { name: 'Browse...' });

    await user.click(browse);
    expect(app.SelectFile).toHaveBeenLastCalledWith('photo');
    expect(photoStatus().textContent).toBe('📷 new.png');
    await user.click(browse);
    expect(photoStatus().textContent).toBe('📷 new.png');
    await act(async () => user.click(browse));
    expect(photoStatus().textContent).toBe('📷 new.png');
    expect(log).toHaveBeenCalledWith(expect.any(String), 'no dialog');
  });
});
