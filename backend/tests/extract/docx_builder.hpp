#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool encrypted = false; // AES-256 with a password the reader does not know
};

// Writes a ZIP archive with these entries, deflated, in this order.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// A main document part ("word/document.xml") whose body holds `body`.
std::string documentXml(std::string_view body);

// Writes a DOCX whose main document part is `xml`, among the package's usual parts.
void writeDocx(const std::string& path, std::string_view xml);

// A relationships part ("word/_rels/document.xml.rels") with these
// relationships; `type` is the last segment of the type's address ("header").
struct RelationshipEntry {
    std::string id;
    std::string type;
    std::string target;
};
std::string relationshipsXml(const std::vector<RelationshipEntry>& relationships);

// A header or footer part (root "hdr" or "ftr") holding `content`.
std::string storyXml(std::string_view root, std::string_view content);

// A footnotes or endnotes part (root "footnotes" or "endnotes") holding `notes`.
std::string notesXml(std::string_view root, std::string_view notes);

} // namespace kestrova::test
