#include "odt_builder.hpp"

#include "docx_builder.hpp"

namespace kestrova::test {

namespace {

constexpr const char* odfNamespaces = R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                                      R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
                                      R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
                                      R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
                                      R"( xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")"
                                      R"( xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
                                      R"( xmlns:dc="http://purl.org/dc/elements/1.1/")"
                                      R"( office:version="1.3")";

} // namespace

std::string odtContentXml(std::string_view text)
{
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)") + "\n<office:document-content" + odfNamespaces
        + "><office:automatic-styles><style:style style:name=\"P1\" style:family=\"paragraph\"/></office:automatic-styles>"
          "<office:body><office:text><text:sequence-decls><text:sequence-decl text:display-outline-level=\"0\" text:name=\"Figure\"/>"
          "</text:sequence-decls>"
        + std::string(text) + "</office:text></office:body></office:document-content>";
}

std::string odtStylesXml(std::string_view masterStyles)
{
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)") + "\n<office:document-styles" + odfNamespaces
        + "><office:styles><style:default-style style:family=\"paragraph\"/></office:styles><office:master-styles>"
        + std::string(masterStyles) + "</office:master-styles></office:document-styles>";
}

void writeOdt(const std::string& path, std::string_view content, std::string_view styles)
{
    std::vector<ZipEntry> entries {
        { "mimetype", "application/vnd.oasis.opendocument.text" },
        { "META-INF/manifest.xml",
            R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
            R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>)"
            R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>)" },
        { "content.xml", std::string(content) },
    };
    if (!styles.empty())
        entries.push_back({ "styles.xml", std::string(styles) });
    writeZip(path, entries);
}

} // namespace kestrova::test
