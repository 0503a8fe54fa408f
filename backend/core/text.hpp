#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// True for the code points with the Unicode White_Space property.
// The byte-order mark (U+FEFF) is not white space.
bool isUnicodeWhiteSpace(char32_t codePoint);

// Removes Unicode white space from both ends of a UTF-8 text. Bytes that are
// not valid UTF-8 are never white space and stop the trimming.
std::string_view trimWhiteSpace(std::string_view text);

// True when the text is empty or made of Unicode white space only.
bool isBlank(std::string_view text);

// Replaces each byte that is not part of a valid UTF-8 sequence by U+FFFD.
std::string toValidUtf8(std::string_view text);

// Decodes one UTF-8 sequence at text[pos]; on success gives the code point and
// its byte length, otherwise length 0.
struct DecodedCodePoint {
    char32_t codePoint = 0;
    std::size_t length = 0;
};
DecodedCodePoint decodeUtf8At(std::string_view text, std::size_t pos);

// The beginning of a long text, for quoting in a message: at most `maxBytes`
// bytes, cut before a UTF-8 sequence, followed by a note of how much was left out.
std::string shortenForMessage(std::string_view text, std::size_t maxBytes);

// Replaces every occurrence of `from` by `to`.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// The items with `separator` between them.
std::string joinText(const std::vector<std::string>& items, std::string_view separator);

// Appends `item` unless the list holds it already.
void addOnce(std::vector<std::string>& list, std::string item);

} // namespace kestrova
