#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text of the XML parts of an OpenDocument text (ODT). Parts are decoded
// by the same rules as the DOCX ones (see loadCheckedXml); a part that breaks
// them gives nothing.
namespace kestrova::extract {

struct OdtContent {
    // Each non-empty paragraph or heading trimmed and followed by one line
    // feed: those in lists, tables, frames and text boxes included; tracked
    // deletions and comments left out.
    std::string body;
    std::string footnotes; // the notes' bodies, in the order they stand
    std::string endnotes;
};

// "content.xml", whose root is a `document-content`.
std::optional<OdtContent> decodeOdtContent(std::string_view xml);

// The headers and footers of the master pages of "styles.xml" (root
// `document-styles`): first-page ones, then left-page ones, then the others,
// each text once; hidden ones left out.
struct OdtPageStories {
    std::string headers;
    std::string footers;
};
std::optional<OdtPageStories> decodeOdtStyles(std::string_view xml);

} // namespace kestrova::extract
