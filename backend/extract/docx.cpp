#include "extract/clean_text.hpp"
#include "extract/docx_package.hpp"
#include "extract/docx_xml.hpp"
#include "extract/extract.hpp"
#include "extract/file_reading.hpp"
#include "extract/zip_archive.hpp"

#include "core/text.hpp"

#include <algorithm>
#include <exception>

namespace kestrova::extract {

namespace {

constexpr std::string_view mainPartName = "word/document.xml";

// A text as a block of lines: followed by a line feed unless empty.
std::string linesOf(std::string text)
{
    if (!text.empty())
        text += '\n';
    return text;
}

// The decoded text of one part, or its bytes without tags when it cannot be
// decoded: every part follows the main part's rules.
template<typename Decode>
std::string textOfPart(const ZipArchive::Entry& entry, Decode decode)
{
    if (entry.complete) {
        if (auto text = decode(entry.bytes))
            return std::move(*text);
    }
    return linesOf(stripXMLTags(entry.bytes));
}

// Reads the parts that the main part's relationships name, each at most once:
// the headers and footers its sections refer to, and its notes.
class PartReader {
public:
    PartReader(ZipArchive& archive, std::vector<Relationship> relationships)
        : m_archive(archive)
        , m_relationships(std::move(relationships))
    {
    }

    // The entry named by the relationship `id` of type `type`; nothing when
    // there is no such relationship or entry, or when the part was read before.
    Result<std::optional<ZipArchive::Entry>> readOnce(std::string_view id, std::string_view type)
    {
        const auto relationship = std::find_if(m_relationships.begin(), m_relationships.end(),
            [&](const Relationship& r) { return r.id == id && r.type == type; });
        if (relationship == m_relationships.end())
            return std::nullopt;
        return readOnce(relationship->target);
    }

    // The first part of the type `type`, as for the notes.
    Result<std::optional<ZipArchive::Entry>> readFirstOfType(std::string_view type)
    {
        const auto relationship = std::find_if(m_relationships.begin(), m_relationships.end(),
            [&](const Relationship& r) { return r.type == type; });
        if (relationship == m_relationships.end())
            return std::nullopt;
        return readOnce(relationship->target);
    }

private:
    Result<std::optional<ZipArchive::Entry>> readOnce(const std::string& name)
    {
        if (std::find(m_read.begin(), m_read.end(), name) != m_read.end())
            return std::nullopt;
        m_read.push_back(name);
        const auto index = m_archive.find(name);
        if (!index)
            return std::nullopt; // a dangling relationship: nothing to read
        auto entry = m_archive.read(*index, maxDocumentXmlBytes);
        if (!entry)
            return fail(Error::wrap("failed to open " + name, entry.error()));
        return std::optional(std::move(*entry));
    }

    ZipArchive& m_archive;
    std::vector<Relationship> m_relationships;
    std::vector<std::string> m_read;
};

// The headers (or footers) the sections refer to: first-page ones, then even
// ones, then default ones, each part once and each text once.
Result<std::string> storiesText(PartReader& parts, const MainDocument& main, StoryReference::Kind kind)
{
    std::string out;
    std::vector<std::string> seen;
    for (const auto page : { StoryReference::Page::First, StoryReference::Page::Even, StoryReference::Page::Default }) {
        for (const auto& story : main.stories) {
            if (story.kind != kind || story.page != page)
                continue;
            auto entry = parts.readOnce(story.relationshipId, kind == StoryReference::Kind::Header ? "header" : "footer");
            if (!entry)
                return fail(entry.error());
            if (!*entry)
                continue;
            std::string text = textOfPart(**entry, decodeHeaderFooter);
            if (isBlank(text) || std::find(seen.begin(), seen.end(), text) != seen.end())
                continue;
            out += text;
            seen.push_back(std::move(text));
        }
    }
    return out;
}

// The notes of one kind in the order the body refers to them.
Result<std::string> notesText(PartReader& parts, const std::vector<std::string>& ids, std::string_view type)
{
    if (ids.empty())
        return std::string();
    auto entry = parts.readFirstOfType(type);
    if (!entry)
        return fail(entry.error());
    if (!*entry)
        return std::string();
    if (!(*entry)->complete)
        return textOfPart(**entry, [](std::string_view) { return std::optional<std::string>(); });
    const auto notes = decodeNotes((*entry)->bytes);
    if (!notes)
        return linesOf(stripXMLTags((*entry)->bytes));
    std::string out;
    for (const auto& id : ids) {
        const auto note = std::find_if(notes->begin(), notes->end(), [&](const Note& n) { return n.id == id; });
        if (note != notes->end())
            out += note->text;
    }
    return out;
}

Result<std::vector<Relationship>> mainRelationships(ZipArchive& archive)
{
    const std::string name = relationshipsPartOf(mainPartName);
    const auto index = archive.find(name);
    if (!index)
        return std::vector<Relationship>();
    auto entry = archive.read(*index, maxDocumentXmlBytes);
    if (!entry)
        return fail(Error::wrap("failed to open " + name, entry.error()));
    // Relationships that cannot be read leave the main part's own text.
    auto relationships = entry->complete ? decodeRelationships(entry->bytes, mainPartName) : std::nullopt;
    return relationships ? std::move(*relationships) : std::vector<Relationship>();
}

Result<std::string> wholeDocumentText(ZipArchive& archive, const MainDocument& main)
{
    auto relationships = mainRelationships(archive);
    if (!relationships)
        return fail(relationships.error());
    PartReader parts(archive, std::move(*relationships));

    auto headers = storiesText(parts, main, StoryReference::Kind::Header);
    if (!headers)
        return headers;
    auto footers = storiesText(parts, main, StoryReference::Kind::Footer);
    if (!footers)
        return footers;
    auto footnotes = notesText(parts, main.footnoteIds, "footnotes");
    if (!footnotes)
        return footnotes;
    auto endnotes = notesText(parts, main.endnoteIds, "endnotes");
    if (!endnotes)
        return endnotes;
    return *headers + main.text + *footers + *footnotes + *endnotes;
}

} // namespace

Result<std::string> extractDOCXBytes(std::string_view bytes)
{
    try {
        auto archive = ZipArchive::open(bytes);
        if (!archive)
            return fail(Error::wrap("DOCX file is corrupted or invalid", archive.error()));

        const auto index = archive->find(mainPartName);
        if (!index)
            return fail("invalid DOCX file: word/document.xml not found");
        auto part = archive->read(*index, maxDocumentXmlBytes);
        if (!part)
            return fail(Error::wrap("failed to open word/document.xml", part.error()));

        if (part->complete) {
            if (const auto main = decodeMainDocument(part->bytes)) {
                auto whole = wholeDocumentText(*archive, *main);
                if (!whole)
                    return whole;
                const std::string_view text = trimWhiteSpace(*whole);
                if (text.empty())
                    return fail("DOCX file appears to be empty");
                return composeText(text);
            }
        }
        // The main part cannot be decoded (or could be read only in part): its
        // bytes, with every tag turned into a space, are the text.
        return stripXMLTags(part->bytes);
    } catch (const std::exception& failure) {
        return fail(std::string("DOCX file is corrupted or invalid: ") + failure.what());
    }
}

Result<std::string> extractDOCX(const std::string& path)
{
    auto data = readImportedFile(path);
    if (!data)
        return fail(Error::wrap("failed to read DOCX file", data.error()));
    return extractDOCXBytes(*data);
}

std::string stripXMLTags(std::string_view xml)
{
    // The same as replacing each match of "<[^>]+>" by " ", in one pass: a tag
    // runs from a "<" to the next ">" with at least one character between; a
    // "<" without such a ">" after it stays as it is.
    std::string out;
    out.reserve(xml.size());
    std::size_t pos = 0;
    while (pos < xml.size()) {
        const std::size_t open = xml.find('<', pos);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = xml.find('>', open + 1);
        if (close == std::string_view::npos)
            break;
        if (close == open + 1) {
            // "<>" is no tag; the search goes on after this "<".
            out.append(xml.substr(pos, open + 1 - pos));
            pos = open + 1;
            continue;
        }
        out.append(xml.substr(pos, open - pos));
        out += ' ';
        pos = close + 1;
    }
    out.append(xml.substr(pos));
    return std::string(trimWhiteSpace(out));
}

} // namespace kestrova::extract
