#include "extract/docx_xml.hpp"
#include "extract/extract.hpp"
#include "extract/file_reading.hpp"

#include "core/text.hpp"

#include <zip.h>

#include <cstring>
#include <exception>
#include <memory>

namespace kestrova::extract {

namespace {

constexpr const char* mainPartName = "word/document.xml";

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

std::string zipErrorText(zip_error_t& error)
{
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string limitText(std::size_t limit)
{
    return "entry is larger than the limit of " + std::to_string(limit) + " bytes";
}

// The bytes of the main part, as far as they could be read. The size in the
// archive's directory is checked first, and the read itself stops past the
// limit, since a crafted archive can declare a small size and inflate to far
// more.
struct MainPart {
    std::string bytes;
    bool complete = false; // false when reading stopped on an error
};

Result<MainPart> readMainPart(zip_t* archive, zip_uint64_t index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && stat.size > maxDocumentXmlBytes)
        return fail(std::string("failed to open ") + mainPartName + ": " + limitText(maxDocumentXmlBytes));

    Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        return fail(std::string("failed to open ") + mainPartName + ": " + zip_strerror(archive));

    MainPart part;
    if (stat.valid & ZIP_STAT_SIZE)
        part.bytes.reserve(static_cast<std::size_t>(stat.size));
    char buffer[65536];
    while (true) {
        const zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
        if (got < 0)
            return part;
        if (got == 0)
            break;
        if (part.bytes.size() + static_cast<std::size_t>(got) > maxDocumentXmlBytes)
            return fail(std::string("failed to open ") + mainPartName + ": " + limitText(maxDocumentXmlBytes));
        part.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    part.complete = true;
    return part;
}

} // namespace

Result<std::string> extractDOCXBytes(std::string_view bytes)
{
    try {
        zip_error_t error;
        zip_error_init(&error);
        // libzip reads zero bytes as an archive with no entries; an empty
        // file is no archive at all.
        if (bytes.empty()) {
            zip_error_set(&error, ZIP_ER_NOZIP, 0);
            return fail("DOCX file is corrupted or invalid: " + zipErrorText(error));
        }
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (!source)
            return fail("DOCX file is corrupted or invalid: " + zipErrorText(error));
        Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
        if (!archive) {
            zip_source_free(source);
            return fail("DOCX file is corrupted or invalid: " + zipErrorText(error));
        }
        zip_error_fini(&error);

        // The first entry of that exact name in the directory's order.
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        zip_int64_t found = -1;
        for (zip_int64_t i = 0; i < count && found < 0; ++i) {
            const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            if (name && std::strcmp(name, mainPartName) == 0)
                found = i;
        }
        if (found < 0)
            return fail("invalid DOCX file: word/document.xml not found");

        auto part = readMainPart(archive.get(), static_cast<zip_uint64_t>(found));
        if (!part)
            return fail(part.error());

        if (part->complete) {
            if (auto paragraphs = documentParagraphs(part->bytes)) {
                const std::string_view text = trimWhiteSpace(*paragraphs);
                if (text.empty())
                    return fail("DOCX file appears to be empty");
                return std::string(text);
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
