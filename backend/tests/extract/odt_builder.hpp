#pragma once

#include <string>
#include <string_view>

namespace kestrova::test {

// "content.xml" of an ODT whose text body holds `text` (ODF elements with
// the usual prefixes: text:, table:, draw:, office:).
std::string odtContentXml(std::string_view text);

// "styles.xml" of an ODT whose master styles hold `masterStyles`.
std::string odtStylesXml(std::string_view masterStyles);

// Writes an ODT package: its mimetype, manifest, content and, when not empty,
// styles.
void writeOdt(const std::string& path, std::string_view content, std::string_view styles = {});

} // namespace kestrova::test
