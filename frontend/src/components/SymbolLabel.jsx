import { splitSymbol } from '../text.js';

// A label whose leading symbol ("🎯 Target Position") is shown but hidden
// from assistive technology, which reads only the words.
export default function SymbolLabel({ text }) {
  const [symbol, words] = splitSymbol(text);
  if (!symbol) return text;
  return (
    <>
      <span aria-hidden="true">{symbol} </span>
      {words}
    </>
  );
}
