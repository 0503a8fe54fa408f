/*
 * Gives UTF-8 helpers built on decodeUtf8At, which rejects overlong forms, surrogates and values
 * above U+10FFFF. trimWhiteSpace decodes forward from the start and, from the end, steps back to
 * each sequence's first byte, stopping at the first character that is invalid or not white space.
 * toValidUtf8 swaps each bad byte for U+FFFD. The remaining helpers replace, shorten, join and
 * de-duplicate byte strings.
 */
#include "core/text.hpp"

#include <algorithm>

namespace kestrova {

bool isUnicodeWhiteSpace(char32_t c)
{
    switch (c) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
    case 0x0020: case 0x0085: case 0x00A0: case 0x1680:
    case 0x2000: case 0x2001: case 0x2002: case 0x2003: case 0x2004: case 0x2005:
    case 0x2006: case 0x2007: case 0x2008: case 0x2009: case 0x200A:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return false;
    }
}

// pos must be below text.size(): the lead byte is read unchecked. For "é", bytes C3 A9, the code
// point is (0x03 << 6) | 0x29 = 0xE9, length 2.
DecodedCodePoint decodeUtf8At(std::string_view text, std::size_t pos)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return { lead, 1 };

    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    } else {
        // Continuation bytes 0x80 to 0xBF, the overlong leads C0 and C1, and F5 and above start no
        // valid sequence.
        return {};
    }
    if (pos + length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            return {};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Catches overlong forms that a valid lead allows, such as E0 80 80 decoding to 0 below 0x800,
    // and the surrogates that UTF-16 reserves.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {};
    return { codePoint, length };
}

std::string_view trimWhiteSpace(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto decoded = decodeUtf8At(text, begin);
        if (decoded.length == 0 || !isUnicodeWhiteSpace(decoded.codePoint))
            break;
        begin += decoded.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last sequence (at most four bytes).
        std::size_t start = end - 1;
        // Goes back over at most three continuation bytes and never before `begin`, so a run of
        // stray continuation bytes is not walked through.
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const auto decoded = decodeUtf8At(text, start);
        // A sequence that does not end exactly at `end` means the tail is invalid, which stops the
        // trimming.
        if (decoded.length != end - start || !isUnicodeWhiteSpace(decoded.codePoint))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool isBlank(std::string_view text)
{
    return trimWhiteSpace(text).empty();
}

std::string toValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto decoded = decodeUtf8At(text, pos);
        // Each bad byte becomes one U+FFFD, and decoding resumes at the next byte, so three stray
        // bytes give three replacement characters.
        if (decoded.length == 0) {
            out += "\xEF\xBF\xBD";
            ++pos;
        } else {
            out.append(text.substr(pos, decoded.length));
            pos += decoded.length;
        }
    }
    return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    // An empty pattern would match at every position and never move on, so the text is returned
    // unchanged.
    if (from.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const auto found = text.find(from, pos);
        if (found == std::string_view::npos)
            break;
        out.append(text.substr(pos, found - pos));
        out.append(to);
        // Matches do not overlap, because the search resumes after each one: "aaa" with "aa"
        // replaced by "b" gives "ba".
        pos = found + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string shortenForMessage(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    // text[cut] is the first byte left out; if it continues a sequence, the cut moves back to that
    // sequence's first byte. With maxBytes 5 and "é" at bytes 4 and 5, the cut lands at 4. The
    // note makes the result longer than maxBytes.
    std::size_t cut = maxBytes;
    // Step back over continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + " … [" + std::to_string(text.size() - cut) + " more bytes cut]";
}

std::string joinText(const std::vector<std::string>& items, std::string_view separator)
{
    std::string text;
    for (const auto& item : items) {
        // Testing the text built so far skips the separator before the first item; an empty first
        // item therefore gets no separator after it.
        if (!text.empty())
            text += separator;
        text += item;
    }
    return text;
}

void addOnce(std::vector<std::string>& list, std::string item)
{
    // A linear search, so the list keeps its insertion order without duplicates.
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(std::move(item));
}

} // namespace kestrova
