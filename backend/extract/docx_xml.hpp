#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of the XML parts of a DOCX: the main document, its headers and
// footers, its footnotes and endnotes. Every part is decoded by the same rules
// (see loadCheckedXml); a part that breaks them gives nothing.
namespace kestrova::extract {

// A header or footer that a section of the document refers to.
struct StoryReference {
    enum class Kind { Header, Footer };
    enum class Page { First, Even, Default };
    Kind kind;
    Page page;
    std::string relationshipId;
};

struct MainDocument {
    // Each non-empty paragraph trimmed and followed by one line feed: those in
    // table cells, content controls and text boxes included, deleted text and
    // comments left out.
    std::string text;
    std::vector<StoryReference> stories; // in document order
    std::vector<std::string> footnoteIds; // in the order the body refers to them
    std::vector<std::string> endnoteIds;
};

// The main document part ("word/document.xml"), whose root is a `document`.
std::optional<MainDocument> decodeMainDocument(std::string_view xml);

// Kept for the decoder's fuzz target: the text of decodeMainDocument.
std::optional<std::string> documentParagraphs(std::string_view xml);

// A header or footer part, whose root is a `hdr` or an `ftr`.
std::optional<std::string> decodeHeaderFooter(std::string_view xml);

// A footnotes or endnotes part (root `footnotes` or `endnotes`): the text of
// each note by its id, separators left out.
struct Note {
    std::string id;
    std::string text;
};
std::optional<std::vector<Note>> decodeNotes(std::string_view xml);

} // namespace kestrova::extract
