#include "latex/check_steps/font_coverage.hpp"

#include "core/text.hpp"
#include "latex/check_steps/latex_scan.hpp"

#include <algorithm>
#include <unordered_map>

namespace kestrova::latex {

namespace {

struct Coverage {
    bool greek = false;
    bool cyrillic = false;
    bool vietnamese = false;
};

Coverage coverageOf(const std::vector<std::string>& encodings)
{
    Coverage coverage;
    for (const auto& encoding : encodings) {
        // Any other encoding name leaves coverage unchanged; Latin characters are kept without any
        // encoding listed.
        if (encoding == "LGR")
            coverage.greek = true;
        else if (encoding == "T2A" || encoding == "T2B" || encoding == "T2C" || encoding == "X2")
            coverage.cyrillic = true;
        else if (encoding == "T5")
            coverage.vietnamese = true;
    }
    return coverage;
}

// Text symbols pdflatex's UTF-8 input sets with any Latin text font.
bool isLatinSymbol(char32_t c)
{
    switch (c) {
    case 0x0218: case 0x0219: case 0x021A: case 0x021B: // Romanian comma-below letters
    case 0x02C6: case 0x02DC: // modifier circumflex and tilde
    case 0x2013: case 0x2014: case 0x2018: case 0x2019: case 0x201A: case 0x201C: case 0x201D: case 0x201E:
    case 0x2020: case 0x2021: case 0x2022: case 0x2026: case 0x2030: case 0x2039: case 0x203A:
    case 0x20AC: case 0x2122: case 0x2116:
        return true;
    default:
        return false;
    }
}

// Horned O and U, plus the Latin Extended Additional block from 0x1EA0 to 0x1EF9.
bool isVietnameseLetter(char32_t c)
{
    return c == 0x01A0 || c == 0x01A1 || c == 0x01AF || c == 0x01B0 || (c >= 0x1EA0 && c <= 0x1EF9);
}

// The base letter of a Vietnamese letter with its marks.
char vietnameseBase(char32_t c)
{
    if (c == 0x01A0)
        return 'O';
    if (c == 0x01A1)
        return 'o';
    if (c == 0x01AF)
        return 'U';
    if (c == 0x01B0)
        return 'u';
    struct Range {
        char32_t first;
        char32_t last;
        char upper;
    };
    // Latin Extended Additional lists them by base letter, capital first.
    static constexpr Range ranges[] = {
        { 0x1EA0, 0x1EB7, 'A' }, { 0x1EB8, 0x1EC7, 'E' }, { 0x1EC8, 0x1ECB, 'I' },
        { 0x1ECC, 0x1EE3, 'O' }, { 0x1EE4, 0x1EF1, 'U' }, { 0x1EF2, 0x1EF9, 'Y' },
    };
    // Within each range, capital and small letters alternate, so the offset's parity picks the
    // case: 0x1EA1 lies 1 past 0x1EA0, which is odd, giving 'a'. The ranges cover 0x1EA0 to 0x1EF9
    // without a gap, so no letter that isVietnameseLetter accepts reaches the '?'.
    for (const auto& range : ranges) {
        if (c >= range.first && c <= range.last)
            return (c - range.first) % 2 == 0 ? range.upper : static_cast<char>(range.upper - 'A' + 'a');
    }
    return '?';
}

// The nearest printable form of characters no Latin font has; "" removes
// the character without notice (invisible marks).
const std::unordered_map<char32_t, std::string_view>& replacements()
{
    // The table is built once, on the first call. It is looked up before the Latin range check, so
    // 0x00A0 becomes a tie although it lies in that range.
    static const std::unordered_map<char32_t, std::string_view> table {
        { 0x00A0, "~" }, { 0x202F, "~" }, { 0x2007, "~" }, { 0x2009, "\\," }, { 0x200A, "\\," },
        { 0x2002, " " }, { 0x2003, " " }, { 0x2004, " " }, { 0x2005, " " }, { 0x2006, " " }, { 0x2008, " " },
        { 0x205F, " " }, { 0x3000, " " },
        { 0x200B, "" }, { 0x200C, "" }, { 0x200D, "" }, { 0x2060, "" }, { 0xFEFF, "" }, { 0xFE0E, "" }, { 0xFE0F, "" },
        { 0x00AD, "\\-" },
        { 0x2010, "-" }, { 0x2011, "-" }, { 0x2043, "-" }, { 0x2012, "--" }, { 0x2015, "---" },
        { 0x2212, "\\ensuremath{-}" },
        { 0x2032, "'" }, { 0x2033, "''" }, { 0x201B, "'" }, { 0x201F, "``" },
        { 0x2190, "\\ensuremath{\\leftarrow}" }, { 0x2192, "\\ensuremath{\\rightarrow}" },
        { 0x2191, "\\ensuremath{\\uparrow}" }, { 0x2193, "\\ensuremath{\\downarrow}" },
        { 0x2194, "\\ensuremath{\\leftrightarrow}" }, { 0x21D0, "\\ensuremath{\\Leftarrow}" },
        { 0x21D2, "\\ensuremath{\\Rightarrow}" }, { 0x21D4, "\\ensuremath{\\Leftrightarrow}" },
        { 0x27F6, "\\ensuremath{\\longrightarrow}" }, { 0x2794, "\\ensuremath{\\rightarrow}" },
        { 0x279C, "\\ensuremath{\\rightarrow}" }, { 0x27A1, "\\ensuremath{\\rightarrow}" },
        { 0x2B95, "\\ensuremath{\\rightarrow}" }, { 0x21A6, "\\ensuremath{\\mapsto}" },
        { 0x2264, "\\ensuremath{\\leq}" }, { 0x2265, "\\ensuremath{\\geq}" }, { 0x2260, "\\ensuremath{\\neq}" },
        { 0x2248, "\\ensuremath{\\approx}" }, { 0x221E, "\\ensuremath{\\infty}" }, { 0x2211, "\\ensuremath{\\sum}" },
        { 0x2023, "\\textbullet{}" }, { 0x25AA, "\\textbullet{}" }, { 0x25CF, "\\textbullet{}" },
        { 0x25E6, "\\textbullet{}" }, { 0x2219, "\\textbullet{}" }, { 0x2027, "\\textperiodcentered{}" },
        { 0x2044, "/" }, { 0x2215, "/" },
    };
    return table;
}

// A Greek vowel without its accent or diaeresis.
char32_t withoutGreekAccent(char32_t c)
{
    switch (c) {
    case 0x03AC: return 0x03B1;
    case 0x03AD: return 0x03B5;
    case 0x03AE: return 0x03B7;
    case 0x03AF: case 0x03CA: case 0x0390: return 0x03B9;
    case 0x03CC: return 0x03BF;
    case 0x03CD: case 0x03CB: case 0x03B0: return 0x03C5;
    case 0x03CE: return 0x03C9;
    case 0x0386: return 0x0391;
    case 0x0388: return 0x0395;
    case 0x0389: return 0x0397;
    case 0x038A: case 0x03AA: return 0x0399;
    case 0x038C: return 0x039F;
    case 0x038E: case 0x03AB: return 0x03A5;
    case 0x038F: return 0x03A9;
    default: return c;
    }
}

// Greek letters as math symbols, for documents without a Greek encoding.
std::string_view greekAsMath(char32_t c)
{
    // Stripping first lets accented vowels reuse the plain entries: 0x03AC becomes 0x03B1 and so
    // \alpha. Capitals with a Latin twin, and small omicron, map to plain letters, since math mode
    // has no commands for them; the caller wraps only the backslash forms in \ensuremath.
    c = withoutGreekAccent(c);
    static const std::unordered_map<char32_t, std::string_view> table {
        { 0x03B1, "\\alpha" }, { 0x03B2, "\\beta" }, { 0x03B3, "\\gamma" }, { 0x03B4, "\\delta" },
        { 0x03B5, "\\epsilon" }, { 0x03B6, "\\zeta" }, { 0x03B7, "\\eta" }, { 0x03B8, "\\theta" },
        { 0x03B9, "\\iota" }, { 0x03BA, "\\kappa" }, { 0x03BB, "\\lambda" }, { 0x03BC, "\\mu" },
        { 0x03BD, "\\nu" }, { 0x03BE, "\\xi" }, { 0x03BF, "o" }, { 0x03C0, "\\pi" }, { 0x03C1, "\\rho" },
        { 0x03C2, "\\varsigma" }, { 0x03C3, "\\sigma" }, { 0x03C4, "\\tau" }, { 0x03C5, "\\upsilon" },
        { 0x03C6, "\\phi" }, { 0x03C7, "\\chi" }, { 0x03C8, "\\psi" }, { 0x03C9, "\\omega" },
        { 0x0393, "\\Gamma" }, { 0x0394, "\\Delta" }, { 0x0398, "\\Theta" }, { 0x039B, "\\Lambda" },
        { 0x039E, "\\Xi" }, { 0x03A0, "\\Pi" }, { 0x03A3, "\\Sigma" }, { 0x03A5, "\\Upsilon" },
        { 0x03A6, "\\Phi" }, { 0x03A8, "\\Psi" }, { 0x03A9, "\\Omega" }, { 0x00B5, "\\mu" },
        { 0x0391, "A" }, { 0x0392, "B" }, { 0x0395, "E" }, { 0x0396, "Z" }, { 0x0397, "H" }, { 0x0399, "I" },
        { 0x039A, "K" }, { 0x039C, "M" }, { 0x039D, "N" }, { 0x039F, "O" }, { 0x03A1, "P" }, { 0x03A4, "T" },
        { 0x03A7, "X" },
    };
    const auto found = table.find(c);
    return found == table.end() ? std::string_view() : found->second;
}

// The LaTeX accent command of a combining mark, or empty.
std::string_view accentCommand(char32_t mark)
{
    switch (mark) {
    case 0x0300: return "\\`";
    case 0x0301: return "\\'";
    case 0x0302: return "\\^";
    case 0x0303: return "\\~";
    case 0x0304: return "\\=";
    case 0x0306: return "\\u";
    case 0x0307: return "\\.";
    case 0x0308: return "\\\"";
    case 0x030A: return "\\r";
    case 0x030B: return "\\H";
    case 0x030C: return "\\v";
    case 0x0327: return "\\c";
    case 0x0328: return "\\k";
    default: return {};
    }
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void noteOnce(std::vector<std::string>& list, std::string_view item)
{
    // The linear search keeps the list free of duplicates and in the order first seen.
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.emplace_back(item);
}

} // namespace

EncodingFix removeMissingEncodings(std::string_view source, const std::function<bool(std::string_view)>& installed)
{
    // Without a callback nothing can be judged, so the text comes back unchanged and nothing is
    // removed.
    EncodingFix fix { std::string(source), {} };
    if (!installed)
        return fix;
    std::vector<std::pair<std::size_t, std::size_t>> lists;
    // This first pass only records each fontenc option list as a pair of offsets into source: the
    // '[' and one past its matching ']'.
    for (auto at = scan::findCommand(source, "usepackage", 0); at != std::string_view::npos; at = scan::findCommand(source, "usepackage", at + 1)) {
        // Steps past the command name and any space, to where an option list would begin.
        const auto pos = scan::skipSpace(source, at + 11);
        if (pos >= source.size() || source[pos] != '[')
            continue;
        const auto optionsEnd = scan::groupEnd(source, pos);
        // Only a list followed directly by the literal {fontenc} counts; a package list such as
        // {fontenc,inputenc}, or a space inside the braces, is not matched.
        if (optionsEnd != std::string_view::npos && source.substr(scan::skipSpace(source, optionsEnd)).starts_with("{fontenc}"))
            lists.emplace_back(pos, optionsEnd);
    }
    // Lists are rewritten from last to first, so each replacement changes only text after the
    // offsets still to be used, all of which were taken from the unchanged source.
    for (auto list = lists.rbegin(); list != lists.rend(); ++list) {
        // Example: "[LGR,T1]" starting at offset 10 has its end at 18, giving options "LGR,T1".
        const auto options = source.substr(list->first + 1, list->second - list->first - 2);
        std::vector<std::string> kept;
        std::vector<std::string> removed;
        std::size_t start = 0;
        // The <= bound also visits the item after the last comma; empty items, as in "T1,,LGR" or
        // "[]", are skipped.
        while (start <= options.size()) {
            const auto comma = std::min(options.find(',', start), options.size());
            const auto name = trimWhiteSpace(options.substr(start, comma - start));
            if (!name.empty())
                (installed(name) ? kept : removed).emplace_back(name);
            start = comma + 1;
        }
        if (removed.empty())
            continue;
        // A list left empty gets T1, so the package still receives an encoding.
        if (kept.empty())
            kept.emplace_back("T1");
        std::string replacement = "[";
        for (const auto& name : kept)
            replacement += (replacement.size() > 1 ? "," : "") + name;
        // Replaces the brackets and everything between them: with LGR rejected, "[LGR,T1]" becomes
        // "[T1]". A list with nothing removed is left as written, spacing included.
        fix.text.replace(list->first, list->second - list->first, replacement + "]");
        // Each list's names go in at the front while the lists are taken last to first, which
        // leaves removed in source order.
        fix.removed.insert(fix.removed.begin(), removed.begin(), removed.end());
    }
    return fix;
}

std::vector<std::string> declaredFontEncodings(std::string_view source)
{
    std::vector<std::string> encodings;
    // Names come in source order across all fontenc lists, and a name given twice appears twice.
    for (auto at = scan::findCommand(source, "usepackage", 0); at != std::string_view::npos; at = scan::findCommand(source, "usepackage", at + 1)) {
        auto pos = scan::skipSpace(source, at + 11);
        if (pos >= source.size() || source[pos] != '[')
            continue;
        const auto optionsEnd = scan::groupEnd(source, pos);
        if (optionsEnd == std::string_view::npos)
            continue;
        const auto options = source.substr(pos + 1, optionsEnd - pos - 2);
        const auto brace = scan::skipSpace(source, optionsEnd);
        if (!source.substr(brace).starts_with("{fontenc}"))
            continue;
        std::size_t start = 0;
        while (start <= options.size()) {
            const auto comma = std::min(options.find(',', start), options.size());
            const auto name = trimWhiteSpace(options.substr(start, comma - start));
            if (!name.empty())
                encodings.emplace_back(name);
            start = comma + 1;
        }
    }
    return encodings;
}

FontCoverageFix mapUnprintableCharacters(std::string_view source, const std::vector<std::string>& encodings)
{
    const auto coverage = coverageOf(encodings);
    FontCoverageFix fix;
    auto& out = fix.text;
    out.reserve(source.size());
    std::size_t i = 0;
    while (i < source.size()) {
        const auto c = static_cast<unsigned char>(source[i]);
        // An unescaped % starts a comment, which is copied as is up to the line end, so characters
        // there are never checked or changed.
        if (c == '%' && !scan::isEscaped(source, i)) {
            const auto end = scan::lineEnd(source, i);
            out.append(source.substr(i, end - i));
            i = end;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const auto decoded = decodeUtf8At(source, i);
        // A byte that does not start valid UTF-8 is removed on its own and noted as U+FFFD, and
        // decoding resumes at the next byte.
        if (decoded.length == 0) {
            noteOnce(fix.dropped, "\uFFFD");
            ++i;
            continue;
        }
        const auto sequence = source.substr(i, decoded.length);
        const char32_t code = decoded.codePoint;
        i += decoded.length;

        // A letter followed by a combining mark (text in decomposed form)
        // becomes the letter under the mark's accent command.
        if (const auto accent = accentCommand(code); !accent.empty() && !out.empty() && isAsciiLetter(out.back())
            && (out.size() < 2 || out[out.size() - 2] != '\\')) {
            const char letter = out.back();
            out.pop_back();
            out += std::string(accent) + "{" + letter + "}";
            continue;
        }
        if (const auto replaced = replacements().find(code); replaced != replacements().end()) {
            out += replaced->second;
            continue;
        }
        // Latin-1 Supplement and Latin Extended-A, plus the listed symbols, are kept whatever the
        // encodings.
        const bool latin = (code >= 0x00A1 && code <= 0x017F) || isLatinSymbol(code);
        // Greek Extended counts as Greek too, but its polytonic letters have no math form below,
        // so without LGR they are dropped.
        const bool greek = (code >= 0x0370 && code <= 0x03FF) || (code >= 0x1F00 && code <= 0x1FFF);
        const bool cyrillic = code >= 0x0400 && code <= 0x052F;
        const bool vietnamese = isVietnameseLetter(code);
        if (latin || (greek && coverage.greek) || (cyrillic && coverage.cyrillic) || (vietnamese && coverage.vietnamese)) {
            out.append(sequence);
            continue;
        }
        // Without T5, a Vietnamese letter loses its marks: 0x1EA1 is written as 'a', and the
        // original is noted in unaccented.
        if (vietnamese) {
            out += vietnameseBase(code);
            noteOnce(fix.unaccented, sequence);
            continue;
        }
        if (greek) {
            if (const auto math = greekAsMath(code); !math.empty()) {
                out += math.starts_with('\\') ? "\\ensuremath{" + std::string(math) + "}" : std::string(math);
                continue;
            }
        }
        // Everything left, such as Cyrillic without a T2 or X2 encoding, CJK letters or emoji, is
        // removed and noted once.
        noteOnce(fix.dropped, sequence);
    }
    return fix;
}

} // namespace kestrova::latex
