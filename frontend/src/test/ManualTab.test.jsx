import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import ManualTab, { assembleUserData } from '../components/ManualTab.jsx';
import { FORM_SECTIONS } from '../constants.js';

const renderTab = (props = {}) => {
  const onGenerate = vi.fn();
  render(<ManualTab onGenerate={onGenerate} isGenerating={false} resultMsg={null} {...props} />);
  return onGenerate;
};

const area = (label) => screen.getByLabelText(label);
const generateButton = () => screen.getByRole('button', { name: /generate with ai/i });

describe('assembleUserData', () => {
  it('writes the worked example: headings, trimmed texts, one empty line between blocks', () => {
    const text = assembleUserData({
      skills: '  SQL, Docker\n',
      languages: 'English (native), French (B2)',
    });
    expect(text.split('\n')).toEqual([
      'TECHNICAL SKILLS:',
      'SQL, Docker',
      '',
      'LANGUAGES:',
      'English (native), French (B2)',
    ]);
  });

  it('keeps table order whatever the order of filling, and keeps inner blank lines', () => {
    const text = assembleUserData({
      hobbies: 'chess',
      identity: 'Ada Lovelace\n\nLondon',
      contact: '\u00A0\n\t ',
    });
    expect(text).toBe('IDENTITY:\nAda Lovelace\n\nLondon\n\nINTERESTS & HOBBIES:\nchess');
  });

  it('writes all nine blocks with their headings when every section is filled', () => {
    const all = Object.fromEntries(FORM_SECTIONS.map((s) => [s.key, s.key]));
    const headings = assembleUserData(all)
      .split('\n\n')
      .map((block) => block.split('\n')[0]);
    expect(headings).toEqual([
      'IDENTITY:',
      'CONTACT & LINKS:',
      'PROFILE SUMMARY:',
      'EDUCATION:',
      'WORK EXPERIENCE:',
      'PROJECTS:',
      'TECHNICAL SKILLS:',
      'LANGUAGES:',
      'INTERESTS & HOBBIES:',
    ]);
  });
});

describe('ManualTab', () => {
  it.each([
    { name: 'nothing typed', fill: {}, count: 0, enabled: false },
    { name: 'one section', fill: { '👤 Identity': 'Ada' }, count: 1, enabled: false },
    {
      name: 'white space and line breaks only (no-break space included)',
      fill: { '👤 Identity': 'Ada', '🗣 Languages': '  \n\u00A0\u3000 ' },
      count: 1,
      enabled: false,
    },
    {
      name: 'a byte-order mark, which is not white space',
      fill: { '👤 Identity': 'Ada', '🗣 Languages': '\uFEFF' },
      count: 2,
      enabled: true,
    },
    { name: 'two sections', fill: { '👤 Identity': 'Ada', '🎨 Interests & Hobbies': 'chess' }, count: 2, enabled: true },
  ])('counts filled sections: $name', async ({ fill, count, enabled }) => {
    const user = userEvent.setup();
    renderTab();
    for (const [label, text] of Object.entries(fill)) {
      await user.click(area(label));
      await user.paste(text);
    }
    expect(screen.getByTestId('filled-count')).toHaveTextContent(`${count}/9 sections filled`);
    expect(screen.getByTestId('filled-bar').style.width).toBe(`${(count / 9) * 100}%`);
    if (enabled) {
      expect(generateButton()).toBeEnabled();
      expect(screen.queryByText('Fill at least 2 sections to generate')).not.toBeInTheDocument();
    } else {
      expect(generateButton()).toBeDisabled();
      expect(screen.getByText('Fill at least 2 sections to generate')).toBeInTheDocument();
    }
  });

  it('fills the bar when all nine sections hold text', async () => {
    const user = userEvent.setup();
    renderTab();
    for (const s of FORM_SECTIONS) {
      await user.type(area(s.label), 'x');
    }
    expect(screen.getByTestId('filled-count')).toHaveTextContent('9/9 sections filled');
    expect(screen.getByTestId('filled-bar').style.width).toBe('100%');
  });

  it('sends the assembled text and the instructions as typed', async () => {
    const user = userEvent.setup();
    const onGenerate = renderTab();
    await user.click(area('🛠 Technical Skills'));
    await user.paste('  SQL, Docker\n');
    await user.click(area('🗣 Languages'));
    await user.paste('English (native), French (B2)');
    await user.click(area('💡 AI Instructions'));
    await user.paste('  be brief ');
    await user.click(generateButton());
    expect(onGenerate).toHaveBeenCalledWith(
      'TECHNICAL SKILLS:\nSQL, Docker\n\nLANGUAGES:\nEnglish (native), French (B2)',
      '  be brief ',
    );
  });

  it('shows the placeholders with their dashes and line breaks', () => {
    renderTab();
    expect(area('💼 Work Experience')).toHaveAttribute(
      'placeholder',
      'Title \u2014 Company \u2014 Location \u2014 06/2022\u201306/2023\n• Achievement 1\n• Achievement 2',
    );
    expect(area('🎓 Education')).toHaveAttribute('rows', '4');
  });

  it('while generating: fields and button disabled, spinner face, the result given kept', () => {
    // A result given while a generation runs is the CV being refined (a new
    // generation clears it first): it stays under the overlay.
    renderTab({ isGenerating: true, resultMsg: { type: 'error', text: 'old' } });
    for (const s of FORM_SECTIONS) expect(area(s.label)).toBeDisabled();
    expect(area('💡 AI Instructions')).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Generating...' })).toBeDisabled();
    expect(screen.getByTestId('manual-result')).toHaveTextContent('old');
  });

  it('shows the result text without a title', () => {
    renderTab({ resultMsg: { type: 'error', text: '❌ line one\n  line two' } });
    const box = screen.getByTestId('manual-result');
    expect(box.textContent).toBe('❌ line one\n  line two');
    expect(box).toHaveStyle({ color: '#EF4444' });
  });
});

describe('ManualTab show what is sent', () => {
  it.each([
    { outcome: 'the redacted text', answer: () => Promise.resolve('USER DATA:\n[[NAME]]\n[[EMAIL_1]]'), shown: 'USER DATA: [[NAME]] [[EMAIL_1]]' },
    { outcome: 'the error', answer: () => Promise.reject('❌ No template selected'), shown: '❌ No template selected' },
  ])('shows $outcome for the assembled data', async ({ answer, shown }) => {
    const user = userEvent.setup();
    const onPreview = vi.fn().mockImplementation(answer);
    renderTab({ onPreview });
    const preview = screen.getByRole('button', { name: 'Show what is sent' });
    expect(preview).toBeDisabled();
    await user.type(area(FORM_SECTIONS[0].label), 'Ada Lovelace');
    await user.type(area(FORM_SECTIONS[1].label), 'ada@example.com');
    await user.click(preview);
    expect(onPreview).toHaveBeenCalledWith('IDENTITY:\nAda Lovelace\n\nCONTACT & LINKS:\nada@example.com', '');
    expect(await screen.findByLabelText('Text sent to the model')).toHaveTextContent(shown);
    await user.click(screen.getByRole('button', { name: 'Hide what is sent' }));
    expect(screen.queryByLabelText('Text sent to the model')).not.toBeInTheDocument();
  });
});
