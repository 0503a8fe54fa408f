/*
 * Escapes stray LaTeX special characters in a document's body in two passes over the source. The
 * first pass walks the body and flags, one flag per byte, the spans that must stay as written:
 * comments, \( \) and \[ \] math, $ formulas, \verb, opaque environments, definitions and literal
 * macro arguments. On the way it records fixes for text percents, money dollars, and '%' or '#'
 * inside nested addresses. The second pass visits only unflagged bytes, tracks open environments
 * and brace depth, and records fixes for '#', '&', '_' and '~/'. The fixes each replace one byte;
 * they are sorted by position and spliced into a copy of the source.
 */
#include "latex/check_steps/special_characters.hpp"

#include "latex/check_steps/latex_scan.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace kestrova::latex {

namespace {

using Arguments = std::vector<int>;

// Macros whose listed arguments (counted from 1) are names, addresses or
// files rather than text.
const std::map<std::string, Arguments, std::less<>>& literalMacros()
{
    // Each entry lists the brace arguments that protectArguments protects. \href protects only its
    // address, so its second, printed argument is still scanned as text, while \definecolor
    // protects its name, model and value.
    static const std::map<std::string, Arguments, std::less<>> table {
        { "url", { 1 } }, { "nolinkurl", { 1 } }, { "path", { 1 } }, { "href", { 1 } }, { "includegraphics", { 1 } },
        { "input", { 1 } }, { "include", { 1 } }, { "label", { 1 } }, { "ref", { 1 } }, { "pageref", { 1 } },
        { "eqref", { 1 } }, { "cite", { 1 } }, { "hyperlink", { 1 } }, { "hypertarget", { 1 } }, { "end", { 1 } },
        { "color", { 1 } }, { "textcolor", { 1 } }, { "colorbox", { 1 } }, { "pagecolor", { 1 } },
        { "definecolor", { 1, 2, 3 } }, { "usepackage", { 1 } }, { "cvphoto", { 1 } }, { "setlength", { 1 } },
        { "addtolength", { 1 } }, { "newlength", { 1 } }, { "setcounter", { 1 } }, { "addtocounter", { 1 } },
        { "usetikzlibrary", { 1 } }, { "hypersetup", { 1 } }, { "fontfamily", { 1 } }, { "selectlanguage", { 1 } },
        { "foreignlanguage", { 1 } }, { "pgfdeclareimage", { 1, 2 } }, { "pgfuseimage", { 1 } },
    };
    return table;
}

// These are the definition commands whose leading groups (name, parameter text, code) the first
// pass protects whole: three groups for the environment definers, two for the rest.
bool isDefinition(std::string_view word)
{
    return word == "newcommand" || word == "renewcommand" || word == "providecommand" || word == "newenvironment"
        || word == "renewenvironment" || word == "def" || word == "gdef" || word == "edef" || word == "xdef"
        || word == "DeclareRobustCommand" || word == "NewDocumentCommand" || word == "RenewDocumentCommand";
}

// Environments whose content is copied as it is: formulas, verbatim text and pictures.
bool isOpaqueEnvironment(std::string_view name)
{
    static const std::set<std::string, std::less<>> names { "equation", "equation*", "align", "align*", "gather",
        "gather*", "multline", "multline*", "math", "displaymath", "eqnarray", "eqnarray*", "flalign", "flalign*",
        "verbatim", "verbatim*", "lstlisting", "minted", "comment", "tikzpicture", "pgfpicture", "filecontents",
        "filecontents*" };
    return names.contains(name);
}

// ASCII only, so no byte of a multi-byte UTF-8 character counts as a letter here.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

class Escaper {
public:
    Escaper(std::string_view source, const std::vector<MacroDefinition>& macros, const std::vector<EnvironmentDefinition>& environments)
        : m_text(source)
        , m_body(scan::findBody(source))
        , m_protected(source.size(), false)
    {
        // Only macros that pass an argument on as an address or file matter. A later entry with
        // the same name replaces an earlier one, but an entry without literal arguments replaces
        // nothing.
        for (const auto& macro : macros) {
            if (!macro.literalArguments.empty())
                m_templateLiterals[macro.name] = macro.literalArguments;
        }
        for (const auto& environment : environments) {
            const auto& code = environment.beginCode;
            // An environment counts as an alignment when its begin code merely contains one of
            // these words anywhere; for example, begin code "\begin{tabular}{ll}" makes its '&'
            // cell separators.
            for (const std::string_view word : { "tabular", "array", "longtable", "tabbing", "halign" }) {
                if (code.find(word) != std::string::npos)
                    m_alignments.insert(environment.name);
            }
        }
        // These are the built-in environments where '&' separates cells.
        for (const std::string_view name : { "tabular", "tabular*", "tabularx", "tabulary", "longtable", "array",
                 "tabbing", "supertabular", "xtabular", "NiceTabular", "matrix", "pmatrix", "bmatrix", "cases" })
            m_alignments.insert(std::string(name));
    }

    SpecialCharacterFix run()
    {
        // The order matters: markInText skips every byte that markProtected flags.
        markProtected();
        markInText();
        // Sorting by position (ties broken by replacement text) lets the splice copy the source
        // left to right.
        std::sort(m_fixes.begin(), m_fixes.end());
        SpecialCharacterFix result;
        result.text.reserve(m_text.size() + m_fixes.size() * 4);
        std::size_t copied = 0;
        // Each fix replaces exactly the one byte at `at`, hence copied = at + 1; for example,
        // "a_b" with the fix (1, "\_") becomes "a" + "\_" + "b".
        for (const auto& [at, replacement] : m_fixes) {
            result.text.append(m_text.substr(copied, at - copied));
            result.text += replacement;
            copied = at + 1;
        }
        result.text.append(m_text.substr(copied));
        // This counts fixes, so a '%' and a '#' escaped inside one address count as two.
        result.escaped = m_fixes.size();
        return result;
    }

private:
    void protect(std::size_t from, std::size_t to)
    {
        // Spans are clipped at the body's end, so nothing after the body is ever flagged; bytes
        // before the body are never reached, because both passes start at m_body.begin.
        to = std::min(to, m_body.end);
        for (auto i = from; i < to; ++i)
            m_protected[i] = true;
    }

    // A '%' that is text: right after a number ("99.9%", "30 %") or before
    // the two hex digits of a URL escape ("a%20b").
    bool isTextPercent(std::size_t at) const
    {
        // Only the body's text before the '%' is looked at, so a '%' at the very start of the body
        // is never a number percent.
        const auto before = m_text.substr(m_body.begin, at - m_body.begin);
        if (!before.empty() && isDigit(before.back()))
            return true;
        // The separators checked are an ordinary space, a no-break space and a narrow no-break
        // space (both in UTF-8), and the TeX tie, so "30 %" and "30~%" count as text.
        for (const std::string_view space : { " ", "\u00A0", "\u202F", "~" }) {
            if (before.ends_with(space) && before.size() > space.size() && isDigit(before[before.size() - space.size() - 1]))
                return true;
        }
        // A URL escape needs two hex digits after the '%' and a previous byte that is not
        // whitespace, a backslash, a brace or a bracket. So "%ff" at the start of a line, or after
        // "}", stays a comment.
        if (!before.empty() && at + 2 < m_body.end && isHexDigit(m_text[at + 1]) && isHexDigit(m_text[at + 2])) {
            const char previous = before.back();
            return previous != ' ' && previous != '\\' && previous != '\t' && previous != '\n' && previous != '}' && previous != ']' && previous != '{';
        }
        return false;
    }

    // Whether the '$' at `at` opens a formula; when it does, `end` is set
    // just after the formula's closing '$'.
    bool opensFormula(std::size_t at, std::size_t& end) const
    {
        const bool display = at + 1 < m_body.end && m_text[at + 1] == '$';
        const std::string_view closer = display ? "$$" : "$";
        // The closer must come before the next blank line or the body's end. Otherwise an unpaired
        // money sign would pair with a '$' in a later paragraph.
        auto paragraphEnd = m_text.find("\n\n", at);
        paragraphEnd = std::min(paragraphEnd == std::string_view::npos ? m_body.end : paragraphEnd, m_body.end);
        auto close = at + closer.size();
        while (true) {
            close = m_text.find(closer, close);
            if (close == std::string_view::npos || close >= paragraphEnd)
                return false;
            // An escaped "\$" is no closer, and the search resumes one byte further on.
            if (!scan::isEscaped(m_text, close))
                break;
            ++close;
        }
        const auto content = m_text.substr(at + closer.size(), close - at - closer.size());
        // A formula lies within one group: "{$120k}{x $}" is two money signs.
        int depth = 0;
        for (std::size_t i = 0; i < content.size(); ++i) {
            // A backslash skips the byte after it, so "\{" and "\}" do not count toward the depth.
            if (content[i] == '\\')
                ++i;
            else if (content[i] == '{')
                ++depth;
            else if (content[i] == '}' && --depth < 0)
                return false;
        }
        if (depth != 0)
            return false;
        if (!display && content.find_first_of("\\^_{}=") == std::string_view::npos) {
            // A run of three letters with no math in it: words between two
            // money signs ("$5M and $").
            int letters = 0;
            for (const char c : content) {
                letters = isLetter(c) ? letters + 1 : 0;
                if (letters >= 3)
                    return false;
            }
            // Empty content, or content that starts or ends with a space, is no inline formula:
            // "$5 - $" stays two money signs.
            if (content.empty() || content.front() == ' ' || content.back() == ' ')
                return false;
        }
        end = close + closer.size();
        return true;
    }

    // The argument groups after a macro name ending at `pos`: the optional
    // ones are skipped, the listed mandatory ones protected.
    // With `definitionGroups` > 0 every group and token up to that many
    // (a definition's name and code) is protected.
    // `escapeAddress`: the literal arguments are addresses read inside
    // another macro's argument, where '%' and '#' must be escaped (\href and
    // \url take "\%" and "\#" for them).
    std::size_t protectArguments(std::size_t pos, const Arguments& literal, int definitionGroups, bool escapeAddress = false)
    {
        const bool allOfThem = definitionGroups > 0;
        // With no definition groups, the highest listed index is how many brace groups to walk, so
        // `literal` must then be non-empty; for example, {1, 2} walks two.
        const int last = allOfThem ? definitionGroups : *std::max_element(literal.begin(), literal.end());
        int index = 0;
        while (index < last) {
            const auto next = scan::skipSpace(m_text, pos);
            if (next >= m_body.end)
                break;
            // Only brace groups count toward `last`. Bracketed options are passed over, and they
            // are protected only inside definitions.
            if (m_text[next] == '[' || m_text[next] == '{') {
                const auto end = allOfThem ? scan::groupEnd(m_text, next) : scan::literalGroupEnd(m_text, next);
                // A group that does not close inside the body stops the walk, and the rest is
                // scanned as text.
                if (end == std::string_view::npos || end > m_body.end)
                    break;
                if (m_text[next] == '{') {
                    ++index;
                    if (allOfThem || std::find(literal.begin(), literal.end(), index) != literal.end()) {
                        protect(next, end);
                        if (escapeAddress)
                            escapeInAddress(next + 1, end - 1);
                    }
                } else if (allOfThem) {
                    protect(next, end);
                }
                pos = end;
            } else if (allOfThem && m_text[next] == '\\') {
                // \newcommand\name or \def\name#1#2{…}
                protect(next, next + 1 + scan::controlWord(m_text, next).size());
                // A bare control word such as \name counts as the definition's name group.
                pos = next + 1 + scan::controlWord(m_text, next).size();
                ++index;
            } else if (allOfThem && m_text[next] == '#') {
                // In \def\name#1#2{...} the parameter text runs up to the next '{', which then
                // starts the code group.
                const auto brace = m_text.find('{', next);
                if (brace == std::string_view::npos)
                    break;
                protect(next, brace);
                pos = brace;
            } else if (allOfThem && m_text[next] == '*') {
                // A '*' as in \newcommand* is stepped over without counting.
                pos = next + 1;
            } else {
                // Anything else ends the arguments. The caller resumes at the returned position,
                // so groups after the last listed one are read as text.
                break;
            }
        }
        return pos;
    }

    void escapeInAddress(std::size_t from, std::size_t to)
    {
        // A backslash skips the next byte, so an already escaped "\%" or "\#" is kept as it is.
        for (auto i = from; i < to; ++i) {
            if (m_text[i] == '\\')
                ++i;
            else if (m_text[i] == '%')
                m_fixes.emplace_back(i, "\\%");
            else if (m_text[i] == '#')
                m_fixes.emplace_back(i, "\\#");
        }
    }

    // First pass: comments, formulas, verbatim text, definitions and literal
    // arguments; text percents and money dollars are noted on the way.
    void markProtected()
    {
        // Brace depth within the body, for addresses inside arguments.
        int depth = 0;
        std::size_t i = m_body.begin;
        while (i < m_body.end) {
            const char c = m_text[i];
            if (c == '\\' && i + 1 < m_body.end) {
                const char next = m_text[i + 1];
                // \( \) and \[ \] are math; an unclosed one protects the rest of the body.
                if (next == '(' || next == '[') {
                    const auto close = m_text.find(next == '(' ? "\\)" : "\\]", i + 2);
                    const auto end = close == std::string_view::npos ? m_body.end : close + 2;
                    protect(i, end);
                    i = end;
                    continue;
                }
                if (!isLetter(next)) {
                    i += 2;
                    continue;
                }
                const auto word = scan::controlWord(m_text, i);
                auto pos = i + 1 + word.size();
                // \verb takes the byte after it (after an optional '*') as its delimiter and ends
                // at that byte's next occurrence; for example, \verb|a_b| is copied unchanged.
                if (word == "verb") {
                    if (pos < m_body.end && m_text[pos] == '*')
                        ++pos;
                    const auto close = pos < m_body.end ? m_text.find(m_text[pos], pos + 1) : std::string_view::npos;
                    const auto end = close == std::string_view::npos ? m_body.end : close + 1;
                    protect(i, end);
                    i = end;
                    continue;
                }
                if (word == "begin") {
                    const auto brace = scan::skipSpace(m_text, pos);
                    const auto nameEnd = brace < m_body.end && m_text[brace] == '{' ? scan::groupEnd(m_text, brace) : std::string_view::npos;
                    if (nameEnd != std::string_view::npos) {
                        // groupEnd points one past the closing brace, hence the length nameEnd -
                        // brace - 2.
                        const auto name = m_text.substr(brace + 1, nameEnd - brace - 2);
                        protect(brace, nameEnd);
                        if (isOpaqueEnvironment(name)) {
                            const auto close = m_text.find("\\end{" + std::string(name) + "}", nameEnd);
                            // The 6 covers the five bytes of "\end{" and the closing "}" after the
                            // name; an unclosed environment protects the rest of the body.
                            const auto end = close == std::string_view::npos ? m_body.end : close + 6 + name.size();
                            protect(i, end);
                            i = end;
                            continue;
                        }
                        // For other environments only the name is protected, and scanning
                        // continues inside them.
                        i = nameEnd;
                        continue;
                    }
                }
                if (isDefinition(word)) {
                    protect(i, pos);
                    const bool environment = word.ends_with("environment");
                    // \newenvironment and \renewenvironment take name, begin code and end code
                    // (three groups); the other definers take two.
                    i = protectArguments(pos, {}, environment ? 3 : 2);
                    continue;
                }
                if (const auto builtin = literalMacros().find(word); builtin != literalMacros().end()) {
                    const bool address = word == "url" || word == "href" || word == "nolinkurl";
                    i = protectArguments(pos, builtin->second, 0, address && depth > 0);
                    continue;
                }
                if (const auto own = m_templateLiterals.find(word); own != m_templateLiterals.end()) {
                    // The template's macro hands its argument on: always inside another macro.
                    i = protectArguments(pos, own->second, 0, true);
                    continue;
                }
                // For any other macro only its name is skipped, and its arguments are scanned as
                // text.
                i = pos;
                continue;
            }
            if (c == '%') {
                if (isTextPercent(i)) {
                    m_fixes.emplace_back(i, "\\%");
                    ++i;
                    continue;
                }
                // A '%' that is not text starts a comment, which runs to the end of the line and
                // is protected.
                const auto end = scan::lineEnd(m_text, i);
                protect(i, end);
                i = end;
                continue;
            }
            if (c == '$') {
                std::size_t end = 0;
                if (opensFormula(i, end)) {
                    protect(i, end);
                    i = end;
                    continue;
                }
                // Not a formula: the '$' is escaped and scanning resumes right after it, so a
                // following '$' is tried afresh.
                m_fixes.emplace_back(i, "\\$");
            }
            // depth counts only braces outside protected spans, since those spans are jumped over.
            if (c == '{')
                ++depth;
            else if (c == '}')
                --depth;
            ++i;
        }
    }

    // An environment open at some point of the second pass, with the text brace depth at its
    // \begin.
    struct OpenEnvironment {
        std::string name;
        int depth = 0;
    };

    // Second pass, over running text only: '#', '&', '_' and '~/'.
    void markInText()
    {
        // An \end pops the stack only when it names the innermost open environment, so a
        // mismatched \end leaves the stack unchanged.
        std::vector<OpenEnvironment> open;
        int depth = 0;
        std::size_t i = m_body.begin;
        while (i < m_body.end) {
            // Bytes flagged by the first pass are copied as they are.
            if (m_protected[i]) {
                ++i;
                continue;
            }
            const char c = m_text[i];
            if (c == '\\' && i + 1 < m_body.end) {
                if (!isLetter(m_text[i + 1])) {
                    i += 2;
                    continue;
                }
                const auto word = scan::controlWord(m_text, i);
                auto pos = i + 1 + word.size();
                if (word == "begin" || word == "end") {
                    const auto brace = scan::skipSpace(m_text, pos);
                    const auto nameEnd = brace < m_body.end && m_text[brace] == '{' ? scan::groupEnd(m_text, brace) : std::string_view::npos;
                    if (nameEnd != std::string_view::npos) {
                        const std::string name(m_text.substr(brace + 1, nameEnd - brace - 2));
                        if (word == "begin")
                            open.push_back({ name, depth });
                        else if (!open.empty() && open.back().name == name)
                            open.pop_back();
                        pos = nameEnd;
                    }
                }
                i = pos;
                continue;
            }
            switch (c) {
            case '{':
                ++depth;
                break;
            case '}':
                --depth;
                break;
            case '#':
                // A '#' stays when it is a parameter such as "#1" or part of "##"; any other '#'
                // is escaped, so "C#" becomes "C\#".
                if (!(i + 1 < m_body.end && (isDigit(m_text[i + 1]) || m_text[i + 1] == '#')) && (i == 0 || m_text[i - 1] != '#'))
                    m_fixes.emplace_back(i, "\\#");
                break;
            case '&':
                // A '&' stays only when the innermost open environment is an alignment and no
                // extra brace group has opened since its \begin. "a & b" in a tabular row stays,
                // while "\textbf{R & D}" inside it is escaped.
                if (open.empty() || !m_alignments.contains(open.back().name) || depth != open.back().depth)
                    m_fixes.emplace_back(i, "\\&");
                break;
            case '_':
                // Math and literal arguments are already protected, so every '_' reached here is
                // escaped.
                m_fixes.emplace_back(i, "\\_");
                break;
            case '~':
                // Only "~/" is changed, so "~/bin" becomes "\textasciitilde{}/bin"; other ties
                // stay.
                if (i + 1 < m_body.end && m_text[i + 1] == '/')
                    m_fixes.emplace_back(i, "\\textasciitilde{}");
                break;
            default:
                break;
            }
            ++i;
        }
    }

    std::string_view m_text;
    scan::Body m_body;
    // One flag per source byte, set by the first pass and read by the second.
    std::vector<bool> m_protected;
    // Macros with literal arguments, keyed by name.
    std::map<std::string, Arguments, std::less<>> m_templateLiterals;
    std::set<std::string, std::less<>> m_alignments;
    // Pending fixes, each a byte position and the text that replaces that one byte.
    std::vector<std::pair<std::size_t, std::string>> m_fixes;
};

} // namespace

SpecialCharacterFix escapeSpecialCharacters(std::string_view source, const std::vector<MacroDefinition>& macros,
    const std::vector<EnvironmentDefinition>& environments)
{
    // The definitions only identify literal arguments and alignment environments; run() does all
    // the scanning of the source.
    return Escaper(source, macros, environments).run();
}

} // namespace kestrova::latex
