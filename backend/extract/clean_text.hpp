#pragma once

#include <string>
#include <string_view>

// Text read out of a document, made clean for the model: Unicode composed
// letters, and words put back together where a PDF line broke them.
namespace kestrova::extract {

// Unicode NFC: a letter followed by combining marks becomes the precomposed
// letter where Unicode has one. A spacing diacritic (ogonek, caron, acute,
// diaeresis... as PDF text gives them) glued to a letter is composed with it
// the same way: with the letter after it, else with the letter before it.
// Text that is not valid UTF-8 is returned as it is.
std::string composeText(std::string_view text);

// A hyphen at the end of a line, between letters, is removed and the two
// halves joined when the second half starts in lower case and the joined word
// is a word of the text's language (one of the Hunspell dictionaries installed
// for English, French, German, Spanish, Italian and Portuguese, the one that
// knows most of the text's first words). The line break moves to after the
// joined word. Every other hyphen stays; a soft hyphen at the end of a line is
// always a break inside a word.
std::string joinLineEndHyphens(std::string_view text);

// The language joinLineEndHyphens would choose for the text: a dictionary name
// such as "fr_FR", or empty when no installed dictionary knows its words.
std::string detectLanguage(std::string_view text);

} // namespace kestrova::extract
