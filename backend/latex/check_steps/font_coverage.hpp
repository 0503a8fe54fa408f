#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::latex {

struct FontCoverageFix {
    std::string text;
    // Characters left out, each once, in the order met.
    std::vector<std::string> dropped;
    // Letters written without their accents, each once.
    std::vector<std::string> unaccented;
};

// The encodings a document's \usepackage[…]{fontenc} declares, in order;
// empty when it loads no fontenc.
std::vector<std::string> declaredFontEncodings(std::string_view source);

struct EncodingFix {
    std::string text;
    // The encodings taken out of \usepackage[…]{fontenc}, in order.
    std::vector<std::string> removed;
};

// Takes the encodings the TeX installation lacks out of the document's
// \usepackage[…]{fontenc}; T1 stays when none would remain.
EncodingFix removeMissingEncodings(std::string_view source, const std::function<bool(std::string_view)>& installed);

// Replaces, outside comments, the characters the given font encodings cannot
// print by the nearest they can (special spaces by '~' or a space, dashes and
// quotes by their ASCII forms, arrows and relations by math symbols, Greek
// letters by math letters, Vietnamese letters by their base letters) and
// leaves out the rest (emoji, pictographs, scripts of missing encodings).
// No encoding means the Latin default.
FontCoverageFix mapUnprintableCharacters(std::string_view source, const std::vector<std::string>& encodings);

} // namespace kestrova::latex
