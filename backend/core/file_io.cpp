#include "core/file_io.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestrova {

std::string systemErrorText(int errorNumber)
{
    return std::strerror(errorNumber);
}

Result<std::string> readWholeFile(const std::string& path, std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail("open " + path + ": " + systemErrorText(errno));
    std::string data;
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
        if (data.size() + static_cast<std::size_t>(got) > maxBytes) {
            ::close(fd);
            return fail("read " + path + ": file is larger than the limit of " + std::to_string(maxBytes) + " bytes");
        }
        data.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return data;
}

Status writeWholeFile(const std::string& path, std::string_view data, unsigned mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return fail("open " + path + ": " + systemErrorText(errno));
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t put = ::write(fd, data.data() + written, data.size() - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            const int saved = errno;
            ::close(fd);
            return fail("write " + path + ": " + systemErrorText(saved));
        }
        written += static_cast<std::size_t>(put);
    }
    if (::close(fd) != 0)
        return fail("close " + path + ": " + systemErrorText(errno));
    return {};
}

} // namespace kestrova
