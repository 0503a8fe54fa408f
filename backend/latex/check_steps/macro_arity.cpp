/*
 * Reports the body's calls of template macros that get fewer braced arguments than their
 * definitions require. For each macro with required arguments, it finds every call between the
 * body's begin and end and walks the arguments with the shared scanner. Each short call is
 * recorded with its macro, the two counts and its line, and the result is sorted by line.
 */
#include "latex/check_steps/macro_arity.hpp"

#include "latex/check_steps/latex_scan.hpp"
#include <algorithm>

namespace kestrova::latex {

std::vector<ShortCall> findShortCalls(std::string_view source, const std::vector<MacroDefinition>& templateMacros)
{
    std::vector<ShortCall> calls;
    const auto body = scan::findBody(source);
    // Cutting the text at the body end stops both findCommand and the argument walk at
    // \end{document}.
    const auto text = source.substr(0, body.end);
    for (const auto& macro : templateMacros) {
        if (macro.requiredArguments == 0)
            continue;
        for (auto at = scan::findCommand(text, macro.name, body.begin); at != std::string_view::npos;
             at = scan::findCommand(text, macro.name, at + 1)) {
            auto pos = at + 1 + macro.name.size();
            int given = 0;
            bool first = true;
            // Only the first thing after the name may be an optional [..] group, and a '[' met
            // later ends the count. Arguments may be separated by spaces and one line break:
            // \cventry[x]{a} {b} gives 2, while a blank line before {b} gives 1.
            while (given < macro.requiredArguments) {
                const auto next = scan::skipSpace(text, pos);
                if (next >= text.size())
                    break;
                if (first && text[next] == '[') {
                    // The optional argument of a macro that has one.
                    const auto end = scan::groupEnd(text, next);
                    if (end == std::string_view::npos)
                        break;
                    pos = end;
                    first = false;
                    continue;
                }
                first = false;
                if (text[next] != '{')
                    break;
                const auto end = scan::groupEnd(text, next);
                if (end == std::string_view::npos)
                    break;
                ++given;
                pos = end;
            }
            if (given < macro.requiredArguments)
                calls.push_back({ "\\" + macro.name, macro.requiredArguments, given, scan::lineNumber(source, at) });
        }
    }
    // std::sort is not stable, so calls on one line may come in any order.
    std::sort(calls.begin(), calls.end(), [](const ShortCall& a, const ShortCall& b) { return a.line < b.line; });
    return calls;
}

} // namespace kestrova::latex
