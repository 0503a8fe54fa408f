#pragma once

#include "latex/check_steps/template_macros.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::latex {

struct SpecialCharacterFix {
    std::string text;
    // How many characters were escaped.
    std::size_t escaped = 0;
};

// Escapes, in the document's body, the special characters of running text
// that cannot be markup where they stand: a '%' glued to a number ("99.9%
// uptime") or starting a URL escape ("%20"), '#' that is no macro parameter,
// '&' outside alignment cells, '_' outside math, '$' that opens no formula
// ("$5M and $3M"), and '~' before '/'. Comments, formulas, definitions,
// addresses and file names (the arguments of \url, \href, \includegraphics
// and of the macros that pass theirs on to them) are left as they are.
SpecialCharacterFix escapeSpecialCharacters(std::string_view source, const std::vector<MacroDefinition>& macros,
    const std::vector<EnvironmentDefinition>& environments);

} // namespace kestrova::latex
