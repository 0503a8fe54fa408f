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

} // namespace kestrova::test
