#include "latex/check_steps/template_macros.hpp"

#include "latex/check_steps/latex_scan.hpp"

#include <regex>

namespace kestrova::latex {

namespace {

constexpr std::string_view definers[] = { "newcommand", "renewcommand", "providecommand" };
constexpr std::string_view environmentDefiners[] = { "newenvironment", "renewenvironment" };

// The content of the group at `open`, without its delimiters.
std::string_view groupContent(std::string_view text, std::size_t open, std::size_t end)
{
    // `end` is one past the closing delimiter, as scan::groupEnd returns it, so both delimiters
    // are cut.
    return text.substr(open + 1, end - open - 2);
}

} // namespace

std::vector<MacroDefinition> definedMacros(std::string_view text)
{
    // This matches a brace group holding nothing but one parameter.
    // "\includegraphics[width=3cm]{#2}" yields 2, "\href{#1}{#2}" yields only 1, and "{x#1}"
    // yields nothing.
    static const std::regex literalUse(R"(\\(?:url|href|includegraphics(?:\[[^\]]*\])?)\s*\{\s*#([1-9])\s*\})");
    std::vector<MacroDefinition> macros;
    for (const auto definer : definers) {
        for (auto at = scan::findCommand(text, definer, 0); at != std::string_view::npos; at = scan::findCommand(text, definer, at + 1)) {
            auto pos = at + 1 + definer.size();
            if (pos < text.size() && text[pos] == '*')
                ++pos;
            pos = scan::skipSpace(text, pos);
            MacroDefinition macro;
            if (pos < text.size() && text[pos] == '{') {
                const auto end = scan::groupEnd(text, pos);
                if (end == std::string_view::npos)
                    continue;
                const auto inner = scan::skipSpace(groupContent(text, pos, end), 0);
                const auto content = groupContent(text, pos, end).substr(inner);
                // A braced name must start with a control word: "{\cv}" gives "cv", and anything
                // else skips the definition.
                if (content.empty() || content[0] != '\\')
                    continue;
                macro.name = std::string(scan::controlWord(content, 0));
                pos = end;
            } else if (pos < text.size() && text[pos] == '\\') {
                macro.name = std::string(scan::controlWord(text, pos));
                pos += 1 + macro.name.size();
            }
            if (macro.name.empty())
                continue;
            pos = scan::skipSpace(text, pos);
            int count = 0;
            if (pos < text.size() && text[pos] == '[') {
                const auto end = scan::groupEnd(text, pos);
                if (end == std::string_view::npos)
                    continue;
                // A non-numeric count reads as 0.
                count = std::atoi(std::string(groupContent(text, pos, end)).c_str());
                pos = scan::skipSpace(text, end);
                if (pos < text.size() && text[pos] == '[') {
                    // A default value makes the first argument optional.
                    const auto optionalEnd = scan::groupEnd(text, pos);
                    if (optionalEnd == std::string_view::npos)
                        continue;
                    // For example, [2][default] leaves 1 required argument, and [0][x] stays at 0.
                    count = std::max(0, count - 1);
                    pos = scan::skipSpace(text, optionalEnd);
                }
            }
            macro.requiredArguments = count;
            if (pos < text.size() && text[pos] == '{') {
                const auto end = scan::groupEnd(text, pos);
                if (end != std::string_view::npos) {
                    const std::string body(groupContent(text, pos, end));
                    for (std::sregex_iterator it(body.begin(), body.end(), literalUse), last; it != last; ++it)
                        macro.literalArguments.push_back((*it)[1].str()[0] - '0');
                }
            }
            macros.push_back(std::move(macro));
        }
    }
    return macros;
}

std::vector<EnvironmentDefinition> definedEnvironments(std::string_view text)
{
    std::vector<EnvironmentDefinition> environments;
    for (const auto definer : environmentDefiners) {
        for (auto at = scan::findCommand(text, definer, 0); at != std::string_view::npos; at = scan::findCommand(text, definer, at + 1)) {
            auto pos = scan::skipSpace(text, at + 1 + definer.size());
            // The starred form is read like the plain one.
            if (pos < text.size() && text[pos] == '*')
                pos = scan::skipSpace(text, pos + 1);
            if (pos >= text.size() || text[pos] != '{')
                continue;
            const auto nameEnd = scan::groupEnd(text, pos);
            if (nameEnd == std::string_view::npos)
                continue;
            EnvironmentDefinition environment { std::string(groupContent(text, pos, nameEnd)), {} };
            pos = scan::skipSpace(text, nameEnd);
            // Argument count and default, then the begin code.
            while (pos < text.size() && text[pos] == '[') {
                const auto end = scan::groupEnd(text, pos);
                // An unclosed bracket stops the loop; no brace group then follows, so the
                // environment is kept with empty begin code.
                if (end == std::string_view::npos)
                    break;
                pos = scan::skipSpace(text, end);
            }
            // Only the begin code is read; the end code group after it is not.
            if (pos < text.size() && text[pos] == '{') {
                const auto end = scan::groupEnd(text, pos);
                if (end != std::string_view::npos)
                    environment.beginCode = std::string(groupContent(text, pos, end));
            }
            environments.push_back(std::move(environment));
        }
    }
    return environments;
}

} // namespace kestrova::latex
