#pragma once

#include "core/error.hpp"

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace kestrova {

// Opens a file for reading, refusing anything but a regular file ("not a
// regular file": FIFOs, devices, folders) without blocking on it, and paths
// that hold a null byte. Gives the descriptor, which the caller closes.
Result<int> openRegularFile(const std::string& path);

// Reads a whole regular file. The error text is the system's description of the
// failure. With a limit, a file larger than `maxBytes` fails with a text that says so.
Result<std::string> readWholeFile(const std::string& path,
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// Writes all bytes to a descriptor; the error is the system's text.
Status writeAll(int fd, std::string_view data);

// A file written beside its final path and renamed over it on commit, so the
// old file stays whole until the new one is complete (a full disk loses
// nothing) and a symbolic link at the final path is replaced, not followed.
// Dropped without commit, the temporary file is removed.
class TemporaryFile {
public:
    static Result<TemporaryFile> createBeside(const std::string& path, unsigned mode);
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile();

    int descriptor() const { return m_fd; }
    Status commit();

private:
    TemporaryFile(int fd, std::string temporaryPath, std::string finalPath)
        : m_fd(fd), m_temporaryPath(std::move(temporaryPath)), m_finalPath(std::move(finalPath)) { }
    int m_fd = -1;
    std::string m_temporaryPath;
    std::string m_finalPath;
};

// Writes a whole file atomically (see TemporaryFile), with the given permission
// bits before the process's file-creation mask.
Status writeWholeFile(const std::string& path, std::string_view data, unsigned mode = 0644);

// The system's text for an errno value.
std::string systemErrorText(int errorNumber);

} // namespace kestrova
