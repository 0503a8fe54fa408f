#pragma once

#include "core/error.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;

// A ZIP archive in memory, read entry by entry within size limits: the DOCX
// and ODT readers open their packages through it.
namespace kestrova::extract {

class ZipArchive {
public:
    // Opens the bytes, which must outlive the archive. The error is the ZIP
    // reader's own description ("Not a zip archive").
    static Result<ZipArchive> open(std::string_view bytes);

    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    // The index of the first entry, in the order of the directory, whose name
    // is exactly `name`.
    std::optional<std::size_t> find(std::string_view name) const;

    // The bytes of an entry as far as they could be read. `complete` is false
    // when reading stopped on an error part of the way. Fails (with the reader's
    // description, or the limit) when the entry cannot be opened or holds more
    // than `limit` bytes, or more than what is left of the archive's budget.
    struct Entry {
        std::string bytes;
        bool complete = false;
    };
    Result<Entry> read(std::size_t index, std::size_t limit);

private:
    struct Closer {
        void operator()(zip* archive) const;
    };
    explicit ZipArchive(zip* archive, std::size_t budget);

    std::unique_ptr<zip, Closer> m_archive;
    std::size_t m_budget; // bytes that all reads together may still inflate to
};

} // namespace kestrova::extract
