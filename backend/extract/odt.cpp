/*
 * Turns an ODT's bytes into plain text. It opens the ZIP archive and decodes content.xml; when
 * that works, it also decodes styles.xml for the master pages' headers and footers. The pieces are
 * joined as headers, body, footers, footnotes and endnotes, then trimmed and composed. Content
 * that cannot be decoded falls back to its raw bytes with every tag turned into a space.
 * extractODT reads the file into memory first and hands the bytes on.
 */
#include "extract/clean_text.hpp"
#include "extract/extract.hpp"
#include "extract/file_reading.hpp"
#include "extract/odt_xml.hpp"
#include "extract/zip_archive.hpp"

#include "core/text.hpp"

#include <exception>

namespace kestrova::extract {

namespace {

constexpr std::string_view contentPartName = "content.xml";
constexpr std::string_view stylesPartName = "styles.xml";

// Ends a non-empty text with one line feed, as every decoded paragraph is ended, so the stripped
// styles text sits on lines of its own before the body; an empty text stays empty.
std::string linesOf(std::string text)
{
    if (!text.empty())
        text += '\n';
    return text;
}

// The headers and footers of the master pages; nothing when there is no
// styles part, its bytes without tags when it cannot be decoded.
Result<OdtPageStories> pageStories(ZipArchive& archive)
{
    const auto index = archive.find(stylesPartName);
    if (!index)
        return OdtPageStories {};
    auto entry = archive.read(*index, maxDocumentXmlBytes);
    if (!entry)
        return fail(Error::wrap("failed to open styles.xml", entry.error()));
    // A part cut off at maxDocumentXmlBytes is never decoded; only its stripped bytes are kept.
    if (entry->complete) {
        if (auto stories = decodeOdtStyles(entry->bytes))
            return std::move(*stories);
    }
    return OdtPageStories { linesOf(stripXMLTags(entry->bytes)), {} };
}

} // namespace

Result<std::string> extractODTBytes(std::string_view bytes)
{
    try {
        auto archive = ZipArchive::open(bytes);
        if (!archive)
            return fail(Error::wrap("ODT file is corrupted or invalid", archive.error()));

        const auto index = archive->find(contentPartName);
        if (!index)
            return fail("invalid ODT file: content.xml not found");
        auto part = archive->read(*index, maxDocumentXmlBytes);
        if (!part)
            return fail(Error::wrap("failed to open content.xml", part.error()));

        if (part->complete) {
            if (const auto content = decodeOdtContent(part->bytes)) {
                auto stories = pageStories(*archive);
                if (!stories)
                    return fail(stories.error());
                const std::string whole = stories->headers + content->body + stories->footers + content->footnotes + content->endnotes;
                const std::string_view text = trimWhiteSpace(whole);
                // Only the decoded path reports an empty document; the fallback below returns its
                // stripped text even when that is empty.
                if (text.empty())
                    return fail("ODT file appears to be empty");
                return composeText(text);
            }
        }
        // As for a DOCX: content that cannot be decoded gives its bytes, with
        // every tag turned into a space.
        return stripXMLTags(part->bytes);
    } catch (const std::exception& failure) {
        // Any exception from opening, reading or decoding becomes this one error, so callers get a
        // Result instead of a throw.
        return fail(std::string("ODT file is corrupted or invalid: ") + failure.what());
    }
}

Result<std::string> extractODT(const std::string& path)
{
    auto data = readImportedFile(path);
    if (!data)
        return fail(Error::wrap("failed to read ODT file", data.error()));
    return extractODTBytes(*data);
}

} // namespace kestrova::extract
