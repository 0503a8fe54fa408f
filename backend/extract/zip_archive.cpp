/*
 * Reads a ZIP package held in memory. open wraps the caller's bytes in a libzip buffer source that
 * does not own them. find looks an entry up by its stored name. read inflates one entry under a
 * per-entry limit and a budget that all reads of the same archive share. The archive handle
 * belongs to a unique_ptr whose deleter discards it, each opened entry is closed the same way, and
 * each libzip error record is finalized once its text is taken.
 */
#include "extract/zip_archive.hpp"

#include "extract/extract.hpp"

#include <zip.h>

#include <cstring>

namespace kestrova::extract {

namespace {

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::string zipErrorText(zip_error_t& error)
{
    // The text is copied into a std::string before zip_error_fini releases the record it came
    // from.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string limitText(std::size_t limit)
{
    return "entry is larger than the limit of " + std::to_string(limit) + " bytes";
}

std::string budgetText()
{
    return "the document's parts are larger than the limit of " + std::to_string(maxArchivePartsBytes) + " bytes together";
}

} // namespace

void ZipArchive::Closer::operator()(zip* archive) const
{
    // zip_discard closes the read-only archive without writing anything back.
    zip_discard(archive);
}

ZipArchive::ZipArchive(zip* archive, std::size_t budget)
    : m_archive(archive)
    , m_budget(budget)
{
}

ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Result<ZipArchive> ZipArchive::open(std::string_view bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // libzip reads zero bytes as an archive with no entries; an empty file is
    // no archive at all.
    if (bytes.empty()) {
        zip_error_set(&error, ZIP_ER_NOZIP, 0);
        return fail(zipErrorText(error));
    }
    // With freep 0 libzip never frees the bytes, which is why they must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source)
        return fail(zipErrorText(error));
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // A source that zip_open_from_source rejects stays with the caller, so it is freed here;
        // on success the archive owns it.
        zip_source_free(source);
        return fail(zipErrorText(error));
    }
    zip_error_fini(&error);
    return ZipArchive(archive, maxArchivePartsBytes);
}

std::optional<std::size_t> ZipArchive::find(std::string_view name) const
{
    const zip_int64_t count = zip_get_num_entries(m_archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // ZIP_FL_ENC_RAW gives the name as stored, with no character-set conversion, so the
        // comparison is byte for byte.
        const char* entryName = zip_get_name(m_archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (entryName && std::string_view(entryName) == name)
            return static_cast<std::size_t>(i);
    }
    return std::nullopt;
}

Result<ZipArchive::Entry> ZipArchive::read(std::size_t index, std::size_t limit)
{
    // The size in the archive's directory is checked first, and the read
    // itself stops past the limit, since a crafted archive can declare a small
    // size and inflate to far more.
    zip_stat_t stat;
    zip_stat_init(&stat);
    // When the directory gives no valid size, only the checks inside the read loop apply.
    const bool sized = zip_stat_index(m_archive.get(), index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE);
    if (sized && stat.size > limit)
        return fail(limitText(limit));
    if (sized && stat.size > m_budget)
        return fail(budgetText());

    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(m_archive.get(), index, 0));
    if (!file)
        return fail(zip_strerror(m_archive.get()));

    Entry entry;
    if (sized)
        entry.bytes.reserve(static_cast<std::size_t>(stat.size));
    char buffer[65536];
    while (true) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        // A read error ends the loop with complete left false; the bytes read so far are still
        // returned and taken from the budget.
        if (got < 0)
            break;
        if (got == 0) {
            entry.complete = true;
            break;
        }
        // Example: with limit 1000 and 900 bytes already read, a chunk of 200 makes 1100 and fails
        // before anything is appended.
        const std::size_t total = entry.bytes.size() + static_cast<std::size_t>(got);
        if (total > limit)
            return fail(limitText(limit));
        if (total > m_budget)
            return fail(budgetText());
        entry.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    m_budget -= entry.bytes.size();
    return entry;
}

} // namespace kestrova::extract
