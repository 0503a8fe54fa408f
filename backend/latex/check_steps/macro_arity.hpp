#pragma once

#include "latex/checker.hpp"
#include "latex/check_steps/template_macros.hpp"

#include <string_view>
#include <vector>

namespace kestrova::latex {

// The calls, in the document's body, of template macros given fewer braced
// arguments than their definitions take.
std::vector<ShortCall> findShortCalls(std::string_view source, const std::vector<MacroDefinition>& templateMacros);

} // namespace kestrova::latex
