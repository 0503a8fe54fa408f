import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import SettingsTab from '../components/SettingsTab.jsx';

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const renderTab = (props = {}) => {
  const onSave = vi.fn().mockResolvedValue(undefined);
  const showNotification = vi.fn();
  render(<SettingsTab currentKey="" onSave={onSave} showNotification={showNotification} {...props} />);
  return { onSave: props.onSave ?? onSave, showNotification };
};

const keyField = () => screen.getByLabelText('🔑 API Key');
const saveButton = () => screen.getByRole('button', { name: /save & activate|verifying/i });

describe('SettingsTab save', () => {
  it('saves the key without its surrounding white space and then empties the field', async () => {
    const user = userEvent.setup();
    const { onSave, showNotification } = renderTab();
    await user.type(keyField(), '  AIzaSyA1234567890abcdefghij\u00A0');
    await user.click(saveButton());
    expect(onSave).toHaveBeenCalledWith('AIzaSyA1234567890abcdefghij');
    expect(keyField()).toHaveValue('');
    expect(showNotification).not.toHaveBeenCalled();
  });

  it('a refused key raises an error notification and stays in the field', async () => {
    const user = userEvent.setup();
    const onSave = vi.fn().mockRejectedValue('clé API invalide — elle doit faire au moins 20 caractères');
    const { showNotification } = renderTab({ onSave });
    await user.type(keyField(), 'AIzaShortKey1234567');
    await user.keyboard('{Enter}');
    expect(showNotification).toHaveBeenCalledWith(
      'error',
      'clé API invalide — elle doit faire au moins 20 caractères',
    );
    expect(keyField()).toHaveValue('AIzaShortKey1234567');
    expect(saveButton()).toBeEnabled();
  });

  it.each([
    { typed: '', enabled: false },
    { typed: '   ', enabled: false },
    { typed: ' k ', enabled: true },
  ])('typed "$typed": button enabled $enabled, Enter saves $enabled', async ({ typed, enabled }) => {
    const user = userEvent.setup();
    const { onSave } = renderTab();
    await user.click(keyField());
    if (typed) await user.paste(typed);
    expect(saveButton().disabled).toBe(!enabled);
    expect(saveButton().style.boxShadow).toBe(enabled ? '0 0 22px rgba(255,107,26,0.35)' : 'none');
    await user.keyboard('{Enter}');
    expect(onSave).toHaveBeenCalledTimes(enabled ? 1 : 0);
  });

  it('Enter pressed again while a save runs starts no second save', async () => {
    const pending = deferred();
    const onSave = vi.fn().mockReturnValue(pending.promise);
    renderTab({ onSave });
    fireEvent.change(keyField(), { target: { value: 'AIzaSyA1234567890abcdefghij' } });
    // Two presses in one go, before React re-renders, and one after.
    act(() => {
      fireEvent.keyDown(keyField(), { key: 'Enter' });
      fireEvent.keyDown(keyField(), { key: 'Enter' });
    });
    fireEvent.keyDown(keyField(), { key: 'Enter' });
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(saveButton()).toBeDisabled();
    expect(saveButton()).toHaveTextContent('Verifying...');
    expect(keyField()).toBeEnabled();
    // The keyring may ask for its password outside the page meanwhile.
    expect(screen.getByRole('status')).toHaveTextContent(
      'Your system may ask for your keyring password in a separate window.',
    );

    await act(async () => pending.resolve());
    expect(saveButton()).toHaveTextContent('SAVE & ACTIVATE');
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
    fireEvent.change(keyField(), { target: { value: 'AIzaSyBnext-key-0000000000' } });
    await act(async () => fireEvent.keyDown(keyField(), { key: 'Enter' }));
    expect(onSave).toHaveBeenCalledTimes(2);
  });
});

describe('SettingsTab display', () => {
  it('shows the active-key card only with a mask', () => {
    const { rerender } = render(<SettingsTab currentKey="" onSave={vi.fn()} showNotification={vi.fn()} />);
    expect(screen.queryByTestId('active-key-card')).not.toBeInTheDocument();
    const mask = `AIza${'•'.repeat(31)}wxyz`;
    rerender(<SettingsTab currentKey={mask} onSave={vi.fn()} showNotification={vi.fn()} />);
    const card = screen.getByTestId('active-key-card');
    expect(card).toHaveTextContent('Active key');
    expect(card).toHaveTextContent(mask);
    expect(card).toHaveTextContent('READY');
  });

  it('flips between a hidden and a shown key', async () => {
    const user = userEvent.setup();
    renderTab();
    expect(keyField()).toHaveAttribute('type', 'password');
    await user.click(screen.getByRole('button', { name: 'Show key' }));
    expect(keyField()).toHaveAttribute('type', 'text');
    expect(screen.getByRole('button', { name: 'Hide key' })).toHaveTextContent('🙈');
  });

  it('links to the key page in a new window without a referrer', () => {
    renderTab();
    const link = screen.getByRole('link', { name: 'Open Google AI Studio →' });
    expect(link).toHaveAttribute('href', 'https://aistudio.google.com/app/apikey');
    expect(link).toHaveAttribute('target', '_blank');
    expect(link.getAttribute('rel').split(' ')).toEqual(expect.arrayContaining(['noreferrer', 'noopener']));
    expect(screen.getByText('Click "Get API Key" → "Create API key"')).toBeInTheDocument();
  });
});
