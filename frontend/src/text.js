// Text helpers shared by the panels.

// Characters with the Unicode White_Space property. A byte-order mark
// (U+FEFF) is not one of them, unlike in JavaScript's own \s and trim().
const WS = '\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000';
const EDGES = new RegExp(`^[${WS}]+|[${WS}]+$`, 'g');
const FIRST_WORD = new RegExp(`^[^${WS}]+[${WS}]`);

export const trimWhiteSpace = (text) => text.replace(EDGES, '');

// "👤 Identity" -> "IDENTITY": drops the leading symbol and its one space.
export const headingOf = (label) => label.replace(FIRST_WORD, '').toUpperCase();

// Last piece of a path split at every "/" and every "\".
export const baseName = (path) => path.split(/[\\/]/).pop();

// Display text of a rejection: the bridge rejects with the error's plain text.
export const reasonText = (reason) => String(reason);

// "⬡ Templates" -> ["⬡", "Templates"]: a label's leading symbol, which is
// decoration, and its words. A label without a space has no symbol.
export function splitSymbol(label) {
  const space = label.indexOf(' ');
  if (space < 0 || /[\p{L}\p{N}]/u.test(label.slice(0, space))) return ['', label];
  return [label.slice(0, space), label.slice(space + 1)];
}
