/*
 * Wraps POSIX calls for reading and writing whole files, turning errno into error texts that name
 * the operation and the path. Reading first goes through openRegularFile, then reads until end of
 * file under an optional size limit. Writing goes through TemporaryFile: createBeside makes a
 * unique file next to the target, writeAll fills its descriptor, and commit syncs, closes and
 * renames it over the target. Until commit succeeds the target is untouched, and every path that
 * gives up removes the temporary file.
 */
#include "core/file_io.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace kestrova {

std::string systemErrorText(int errorNumber)
{
    return std::strerror(errorNumber);
}

Result<int> openRegularFile(const std::string& path)
{
    // c_str() would end the path at the null byte and open a shorter path than the one asked for.
    if (path.find('\0') != std::string::npos)
        return fail("open " + path + ": the path holds a null byte");
    // Non-blocking, so that opening a FIFO does not wait for a writer; the
    // flag is cleared once the file is known to be a regular one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail("open " + path + ": " + systemErrorText(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // Saved before close, which may overwrite errno.
        const int saved = errno;
        ::close(fd);
        return fail("open " + path + ": " + systemErrorText(saved));
    }
    // After the non-blocking open, this is where FIFOs, devices and folders are turned away.
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail("open " + path + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

Result<std::string> readWholeFile(const std::string& path, std::size_t maxBytes)
{
    const auto opened = openRegularFile(path);
    if (!opened)
        return fail(opened.error());
    const int fd = *opened;
    std::string data;
    // Reads in 64 KiB steps from a stack buffer.
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int saved = errno;
            ::close(fd);
            return fail("read " + path + ": " + systemErrorText(saved));
        }
        if (got == 0)
            break;
        // Checked before appending: with maxBytes 100, 90 bytes held and 20 more read, 110 > 100
        // fails; a file of exactly 100 bytes passes.
        if (data.size() + static_cast<std::size_t>(got) > maxBytes) {
            ::close(fd);
            return fail("read " + path + ": file is larger than the limit of " + std::to_string(maxBytes) + " bytes");
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return data;
}

Status writeAll(int fd, std::string_view data)
{
    std::size_t written = 0;
    // write may put fewer bytes than asked, so the loop goes on from the first byte not yet
    // written.
    while (written < data.size()) {
        const ssize_t put = ::write(fd, data.data() + written, data.size() - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return fail(systemErrorText(errno));
        }
        written += static_cast<std::size_t>(put);
    }
    return {};
}

Result<TemporaryFile> TemporaryFile::createBeside(const std::string& path, unsigned mode)
{
    if (path.find('\0') != std::string::npos)
        return fail("open " + path + ": the path holds a null byte");
    // mkostemp replaces the six X characters in place, so `name` ends up holding the path it
    // created.
    std::string name = path + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return fail("open " + path + ": " + systemErrorText(errno));
    // mkostemp creates with 0600; give the file the bits it would have had.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, static_cast<mode_t>(mode) & ~mask);
    return TemporaryFile(fd, std::move(name), path);
}

// The source is left with -1, so its destructor neither closes nor unlinks anything.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_temporaryPath(std::move(other.m_temporaryPath))
    , m_finalPath(std::move(other.m_finalPath))
{
}

// A descriptor that is still open means commit never ran, so the half-written file is removed.
TemporaryFile::~TemporaryFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temporaryPath.c_str());
    }
}

Status TemporaryFile::commit()
{
    // Taking the descriptor out first means the destructor does nothing afterwards, whatever
    // commit returns; each failure path below closes and unlinks the file itself.
    const int fd = std::exchange(m_fd, -1);
    // EINVAL means the file does not support syncing; it is not treated as a failure.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int saved = errno;
        ::close(fd);
        ::unlink(m_temporaryPath.c_str());
        return fail("write " + m_finalPath + ": " + systemErrorText(saved));
    }
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(m_temporaryPath.c_str());
        return fail("close " + m_finalPath + ": " + systemErrorText(saved));
    }
    // rename replaces a symbolic link at the final path instead of writing
    // through it, and leaves the old file whole until the new one is complete.
    if (::rename(m_temporaryPath.c_str(), m_finalPath.c_str()) != 0) {
        const int saved = errno;
        ::unlink(m_temporaryPath.c_str());
        return fail("rename " + m_finalPath + ": " + systemErrorText(saved));
    }
    return {};
}

// If writing fails, returning drops `file`, whose destructor closes and removes the temporary
// file; the target is never touched.
Status writeWholeFile(const std::string& path, std::string_view data, unsigned mode)
{
    auto file = TemporaryFile::createBeside(path, mode);
    if (!file)
        return fail(file.error());
    if (auto written = writeAll(file->descriptor(), data); !written)
        return fail("write " + path + ": " + written.error().text);
    return file->commit();
}

} // namespace kestrova
