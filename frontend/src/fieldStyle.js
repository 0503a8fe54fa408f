// The base look of the page's inputs and text areas. The border turns orange
// while the field has focus.

export const baseField = {
  background: '#080C18',
  border: '1.5px solid #2A3050',
  borderRadius: 8,
  color: '#E8EAF0',
  width: '100%',
  padding: '10px 14px',
  fontSize: 13,
  outline: 'none',
  transition: 'border-color 0.2s',
  fontFamily: 'DM Sans, sans-serif',
};

export const focusBorder = {
  onFocus: (e) => {
    e.target.style.borderColor = '#FF6B1A';
  },
  onBlur: (e) => {
    e.target.style.borderColor = '#2A3050';
  },
};
