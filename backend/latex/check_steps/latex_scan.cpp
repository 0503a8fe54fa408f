/*
 * Positional helpers that read LaTeX source as plain text: each takes a view and an offset and
 * returns an offset, a flag or a slice of that view, and none changes the text. The escape test
 * underlies the comment test, and both underlie findCommand. The body finder and the other
 * checking steps use findCommand to locate commands, then walk a command's arguments from the
 * offset it returns with groupEnd and skipSpace. Offsets are byte positions, and npos marks a
 * group that never closes or a command not found.
 */
#include "latex/check_steps/latex_scan.hpp"

#include <string>

namespace kestrova::latex::scan {

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool isEscaped(std::string_view text, std::size_t pos)
{
    std::size_t backslashes = 0;
    while (pos > backslashes && text[pos - backslashes - 1] == '\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

std::size_t lineEnd(std::string_view text, std::size_t pos)
{
    const auto end = text.find('\n', pos);
    return end == std::string_view::npos ? text.size() : end;
}

std::size_t lineStart(std::string_view text, std::size_t pos)
{
    if (pos == 0)
        return 0;
    // The search starts at pos - 1 so that a '\n' at pos itself, which ends this line, is not
    // taken as the break before it.
    const auto newline = text.rfind('\n', pos - 1);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

std::size_t groupEnd(std::string_view text, std::size_t open)
{
    if (open >= text.size())
        return std::string_view::npos;
    const char opener = text[open];
    const char closer = opener == '[' ? ']' : '}';
    int depth = 0;
    // For '{' the opener itself raises depth to 1, and the matching '}' brings it back to 0. For
    // '[' depth counts only braces, so a ']' inside braces, as in [a{]}b], does not close the
    // group, and nested brackets are not counted.
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash skips the next character, so \{, \} and \% count for nothing.
        if (c == '\\') {
            ++i;
            continue;
        }
        // A comment runs to the line end, and the loop's ++i then steps over the '\n'.
        if (c == '%') {
            i = lineEnd(text, i);
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        if (opener == '[') {
            if (c == ']' && depth == 0)
                return i + 1;
        } else if (c == closer && depth == 0) {
            return i + 1;
        }
        // A '}' with no matching '{' inside a bracket group ends the search with npos.
        if (depth < 0)
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

std::size_t literalGroupEnd(std::string_view text, std::size_t open)
{
    if (open >= text.size() || text[open] != '{')
        return groupEnd(text, open);
    // Here '%' is ordinary text, so {a%b} closes at its own '}'; escapes still skip one character.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i + 1;
    }
    return std::string_view::npos;
}

std::string_view controlWord(std::string_view text, std::size_t pos)
{
    // Reads letters only, so for \@ or \\, or at the very end of the text, the result is empty.
    std::size_t end = pos + 1;
    while (end < text.size() && isLetter(text[end]))
        ++end;
    return text.substr(pos + 1, end - pos - 1);
}

std::size_t skipSpace(std::string_view text, std::size_t pos)
{
    // A second line break makes a blank line, which ends a paragraph in TeX, so the scan stops on
    // it. For " \n \n x" it returns the position of the second '\n'.
    bool newline = false;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++pos;
        } else if (c == '\n' && !newline) {
            newline = true;
            ++pos;
        } else {
            break;
        }
    }
    return pos;
}

Body findBody(std::string_view text)
{
    Body body { 0, text.size() };
    const auto begin = findCommand(text, "begin", 0);
    for (auto at = begin; at != std::string_view::npos; at = findCommand(text, "begin", at + 1)) {
        // Only the exact spelling \begin{document} counts; \begin {document} with a space is
        // passed over.
        if (text.substr(at).starts_with("\\begin{document}")) {
            body.begin = at + std::string_view("\\begin{document}").size();
            break;
        }
    }
    // The end is searched from the body start, so an \end{document} before \begin{document} is
    // ignored. Without one, the body runs to the text end.
    for (auto at = findCommand(text, "end", body.begin); at != std::string_view::npos; at = findCommand(text, "end", at + 1)) {
        if (text.substr(at).starts_with("\\end{document}")) {
            body.end = at;
            break;
        }
    }
    return body;
}

bool inComment(std::string_view text, std::size_t pos)
{
    // Only the line up to pos is looked at, so a '%' at pos itself does not count.
    for (std::size_t i = lineStart(text, pos); i < pos; ++i) {
        if (text[i] == '%' && !isEscaped(text, i))
            return true;
    }
    return false;
}

std::size_t findCommand(std::string_view text, std::string_view word, std::size_t from)
{
    const std::string needle = "\\" + std::string(word);
    for (auto at = text.find(needle, from); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        if (isEscaped(text, at))
            continue;
        const auto after = at + needle.size();
        // A longer word such as \beginx is no match for begin; the next search starts one past at.
        if (after < text.size() && isLetter(text[after]))
            continue;
        if (inComment(text, at))
            continue;
        return at;
    }
    return std::string_view::npos;
}

std::size_t lineNumber(std::string_view text, std::size_t pos)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < pos && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

} // namespace kestrova::latex::scan
