#include "latex/prepare.hpp"

#include "core/file_io.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrova::latex {

namespace {

// Typographic characters the models like to write, and what pdflatex with the
// templates' default encodings accepts in their place.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> typographicForms { {
    { "\u2013", "--" },
    { "\u2014", "---" },
    { "\u2019", "'" },
    { "\u2018", "'" },
    { "\u201C", "``" },
    { "\u201D", "''" },
    { "\u00A0", "~" },
    { "\u2022", "\\textbullet{}" },
    { "\u2026", "\\ldots{}" },
} };

bool isRemovedControl(unsigned char byte)
{
    return (byte <= 0x08) || byte == 0x0B || byte == 0x0C || (byte >= 0x0E && byte <= 0x1F) || byte == 0x7F;
}

Result<std::string> readTexFile(const std::string& texPath)
{
    auto text = readWholeFile(texPath);
    if (!text)
        return fail(Error::wrap("reading .tex file", text.error()));
    return text;
}

std::string folderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

// Closes a descriptor when it goes out of scope; errors of closing are ignored.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::string photoCopyName(std::string_view photoPath)
{
    const auto slash = photoPath.find_last_of("/\\");
    const auto lastElement = slash == std::string_view::npos ? photoPath : photoPath.substr(slash + 1);
    const auto dot = lastElement.rfind('.');
    std::string extension = dot == std::string_view::npos ? std::string() : std::string(lastElement.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return "cv_photo_profile" + extension;
}

Status removePlaceholder(const std::string& texPath)
{
    auto text = readTexFile(texPath);
    if (!text)
        return fail(text.error());
    return writeWholeFile(texPath, replaceAll(*text, photoMarker, ""), 0644);
}

Status injectPhoto(const std::string& texPath, const std::string& photoPath)
{
    struct stat photoStatus;
    if (photoPath.empty() || ::stat(photoPath.c_str(), &photoStatus) != 0)
        return removePlaceholder(texPath);

    const auto copyName = photoCopyName(photoPath);
    const auto copyPath = (std::filesystem::path(folderOf(texPath)) / copyName).string();
    if (!copyFile(photoPath, copyPath))
        return removePlaceholder(texPath);

    auto text = readTexFile(texPath);
    if (!text)
        return fail(text.error());
    const auto call = "\\cvphoto{" + copyName + "}";
    return writeWholeFile(texPath, replaceAll(*text, photoMarker, call), 0644);
}

std::string sanitizeText(std::string_view text)
{
    std::string result(text);
    for (const auto& [character, form] : typographicForms)
        result = replaceAll(result, character, form);
    std::erase_if(result, [](char c) { return isRemovedControl(static_cast<unsigned char>(c)); });
    return result;
}

Status sanitize(const std::string& texPath)
{
    auto text = readTexFile(texPath);
    if (!text)
        return fail(text.error());
    return writeWholeFile(texPath, sanitizeText(*text), 0644);
}

Status copyFile(const std::string& source, const std::string& destination)
{
    FileDescriptor in { ::open(source.c_str(), O_RDONLY | O_CLOEXEC) };
    if (in.fd < 0)
        return fail("open " + source + ": " + systemErrorText(errno));

    // The photo may be the copy a previous generation left in the output
    // folder: truncating the destination would then empty the source.
    struct stat sourceStatus;
    struct stat destinationStatus;
    if (::fstat(in.fd, &sourceStatus) == 0 && ::stat(destination.c_str(), &destinationStatus) == 0
        && sourceStatus.st_dev == destinationStatus.st_dev && sourceStatus.st_ino == destinationStatus.st_ino)
        return {};

    FileDescriptor out { ::open(destination.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) };
    if (out.fd < 0)
        return fail("open " + destination + ": " + systemErrorText(errno));

    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail("read " + source + ": " + systemErrorText(errno));
        if (got == 0)
            return {};
        ssize_t written = 0;
        while (written < got) {
            const ssize_t put = ::write(out.fd, buffer + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return fail("write " + destination + ": " + systemErrorText(errno));
            written += put;
        }
    }
}

} // namespace kestrova::latex
