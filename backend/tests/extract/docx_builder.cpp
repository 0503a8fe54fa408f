/*
 * Builds DOCX test fixtures. writeZip turns a list of named entries into a deflated ZIP archive
 * with libzip, optionally encrypting some of them. The string helpers produce the XML of the
 * package's parts for tests to place in those entries, and writeDocx combines both into a minimal
 * package around a given main part. Every failure throws std::runtime_error naming the entry or
 * quoting the libzip message.
 */
#include "docx_builder.hpp"

#include <zip.h>

#include <stdexcept>

namespace kestrova::test {

void writeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw std::runtime_error("zip_open failed for " + path);
    for (const auto& entry : entries) {
        // The source points into entry.data without copying it, and with a last argument of 0 it
        // never frees it. The archive reads those bytes at zip_close, which runs before this
        // function returns, so the entries outlive every source.
        zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        // A null source skips zip_file_add and is treated as a failed add.
        const zip_int64_t index = source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        // A failed zip_file_add leaves the source owned by the caller, so it is freed here.
        // zip_discard then drops the archive without writing it.
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + entry.name);
        }
        // The fastest deflate level: test archives with large entries are
        // made in a fraction of the time.
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) != 0) {
            zip_discard(archive);
            throw std::runtime_error("cannot set the compression of " + entry.name);
        }
        if (entry.encrypted && zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "secret") != 0) {
            zip_discard(archive);
            throw std::runtime_error("cannot encrypt " + entry.name);
        }
    }
    if (zip_close(archive) != 0) {
        // The message is copied before zip_discard frees the archive it belongs to. After a failed
        // zip_close the archive is still open, so it must still be discarded.
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("zip_close failed: " + why);
    }
}

std::string documentXml(std::string_view body)
{
    // Every body ends with an empty w:sectPr, placed after whatever the caller passes, including
    // any section properties of its own.
    return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                       "\r\n"
                       R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
                       R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
                       R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
                       R"( xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">)"
                       "<w:body>")
        + std::string(body) + "<w:sectPr/></w:body></w:document>";
}

void writeDocx(const std::string& path, std::string_view xml)
{
    // Only these four parts are written. The content types and package relationships are empty,
    // and the main part has no relationships part, so no header or note can be reached. The styles
    // part holds a text element that must never show up in extracted text.
    writeZip(path, {
        { "[Content_Types].xml", R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)" },
        { "_rels/.rels", R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)" },
        { "word/document.xml", std::string(xml) },
        { "word/styles.xml", "<w:styles><w:t>not part of the text</w:t></w:styles>" },
    });
}

namespace {

constexpr const char* wordNamespaces = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
                                       R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

} // namespace

// Each id, type and target is inserted without escaping, so none may hold quotes or ampersands.
// For example, { "rId1", "header", "header1.xml" } gives a Type ending in /relationships/header.
std::string relationshipsXml(const std::vector<RelationshipEntry>& relationships)
{
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (const auto& r : relationships) {
        xml += "<Relationship Id=\"" + r.id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + r.type
            + "\" Target=\"" + r.target + "\"/>";
    }
    return xml + "</Relationships>";
}

std::string storyXml(std::string_view root, std::string_view content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:" + std::string(root) + wordNamespaces + ">" + std::string(content) + "</w:"
        + std::string(root) + ">";
}

std::string notesXml(std::string_view root, std::string_view notes)
{
    return storyXml(root, notes);
}

} // namespace kestrova::test
