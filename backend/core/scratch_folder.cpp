/*
 * Creates a private scratch folder under the system's temporary folder and removes it with all its
 * contents when the owning object is destroyed. Moving hands the folder to the new object and
 * leaves the old one empty, so only one owner removes it. readFileTail reads the end of a regular
 * file by position, through the same openRegularFile used for whole-file reads.
 */
#include "core/scratch_folder.hpp"

#include "core/file_io.hpp"

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrova {

Result<ScratchFolder> ScratchFolder::create(const std::string& prefix)
{
    std::error_code error;
    const auto base = std::filesystem::temp_directory_path(error);
    if (error)
        return fail("temporary folder: " + error.message());
    // mkdtemp creates the folder with mode 0700 and writes the chosen name over the six X
    // characters.
    std::string name = (base / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(name.data()))
        return fail("mkdir " + name + ": " + systemErrorText(errno));
    return ScratchFolder(std::move(name));
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, std::string()))
{
}

ScratchFolder::~ScratchFolder()
{
    // An empty path is a moved-from object, which owns nothing.
    if (m_path.empty())
        return;
    // A child may have left folders without write permission; give the
    // owner's bits back before removing them.
    std::error_code error;
    // Each folder is made writable when the iterator reaches it, before the next step enters it,
    // so its contents can be listed and deleted; the walk stops at the first error.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Symbolic links are skipped so that chmod never follows one to a folder outside the
        // scratch folder.
        if (it->is_directory(error) && !it->is_symlink(error))
            ::chmod(it->path().c_str(), 0700);
    }
    // Errors are ignored: a destructor has no way to report them.
    std::filesystem::remove_all(m_path, error);
}

Result<std::string> readFileTail(const std::string& path, std::size_t maxBytes)
{
    const auto opened = openRegularFile(path);
    if (!opened)
        return fail(opened.error());
    const int fd = *opened;
    struct stat status {};
    ::fstat(fd, &status);
    const auto size = static_cast<std::size_t>(status.st_size);
    // The start offset keeps only the last maxBytes: a 10000-byte file with maxBytes 4096 is read
    // from byte 5904.
    const off_t start = size > maxBytes ? static_cast<off_t>(size - maxBytes) : 0;
    std::string data;
    char buffer[65536];
    while (data.size() < maxBytes) {
        // pread reads at an explicit offset, so the descriptor's file position is never used; a
        // file that shrinks ends the loop early at end of file.
        const ssize_t got = ::pread(fd, buffer, std::min(sizeof buffer, maxBytes - data.size()),
            start + static_cast<off_t>(data.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int saved = errno;
            ::close(fd);
            return fail("read " + path + ": " + systemErrorText(saved));
        }
        if (got == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return data;
}

} // namespace kestrova
