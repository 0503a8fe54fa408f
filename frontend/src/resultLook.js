// The look of each kind of result: a cancelled generation is neither a
// success nor an error.
export const RESULT_LOOKS = {
  success: {
    title: '✓ Success',
    style: { background: 'rgba(255,107,26,0.08)', border: '1px solid rgba(255,107,26,0.3)', color: '#FF8C42' },
  },
  error: {
    title: '✕ Error',
    style: { background: 'rgba(239,68,68,0.08)', border: '1px solid rgba(239,68,68,0.3)', color: '#EF4444' },
  },
  cancelled: {
    title: null,
    style: { background: 'rgba(26,32,64,0.4)', border: '1px solid #1A2040', color: '#8892B0' },
  },
};

export const resultLook = (type) => (RESULT_LOOKS[type] ?? RESULT_LOOKS.success).style;
