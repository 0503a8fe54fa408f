#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::extract {

// The text of the paragraphs of a DOCX main document part ("word/document.xml"),
// each trimmed and followed by one line feed, empty ones left out. Gives nothing
// when the XML cannot be decoded: malformed, not UTF-8 (by its bytes or by its
// encoding declaration), holding characters XML forbids or entities other than
// the predefined ones, or with a root element that is not a `document`.
std::optional<std::string> documentParagraphs(std::string_view xml);

} // namespace kestrova::extract
