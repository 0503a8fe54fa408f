/*
 * Prepares a model's .tex file for compilation. Typographic characters become LaTeX forms and
 * control bytes are stripped. The template's photo marker becomes a \cvphoto call once the photo
 * is copied beside the .tex, or is deleted when no copy can be made. Each step reads the whole
 * file, transforms the text and writes it back with mode 0644. The photo copy goes through a
 * temporary file that is committed only at the end of input, with a size cap.
 */
#include "latex/prepare.hpp"

#include "core/file_io.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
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

// A photo larger than this is not copied: a portrait is a few MiB at most.
constexpr std::uintmax_t maxPhotoBytes = 32u << 20;

// Removes the C0 controls except tab (0x09), line feed (0x0A) and carriage return (0x0D), plus DEL
// (0x7F). Bytes from 0x80 up stay, so UTF-8 sequences survive.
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
    // The name goes into the document as the argument of \cvphoto, so only a
    // plain extension of ASCII letters and digits is kept, lower-cased.
    constexpr std::size_t maxExtensionLength = 5;
    // Only the last path element is searched for a dot. For "/a.b/photo" the element has no dot,
    // so the bare name is returned.
    const auto slash = photoPath.find_last_of("/\\");
    const auto lastElement = slash == std::string_view::npos ? photoPath : photoPath.substr(slash + 1);
    const auto dot = lastElement.rfind('.');
    if (dot == std::string_view::npos)
        return "cv_photo_profile";
    const auto extension = lastElement.substr(dot + 1);
    // A trailing dot, or an extension longer than five characters such as "tiffff", falls back to
    // the bare name.
    if (extension.empty() || extension.size() > maxExtensionLength)
        return "cv_photo_profile";
    std::string lowered = ".";
    for (const char c : extension) {
        if (c >= 'A' && c <= 'Z')
            lowered += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            lowered += c;
        else
            return "cv_photo_profile";
    }
    return "cv_photo_profile" + lowered;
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
    // A missing photo is not an error: the marker is removed so the document still compiles
    // without a photo.
    if (photoPath.empty() || ::stat(photoPath.c_str(), &photoStatus) != 0)
        return removePlaceholder(texPath);

    const auto copyName = photoCopyName(photoPath);
    const auto copyPath = (std::filesystem::path(folderOf(texPath)) / copyName).string();
    // A failed copy, including one of a photo over the 32 MiB cap, also ends in removing the
    // marker rather than in a failure.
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
    // The replacements run in table order over the whole text. No LaTeX form contains a character
    // from the table, so the order does not change the result.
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
    const auto opened = openRegularFile(source);
    if (!opened)
        return fail(opened.error());
    // Owning the descriptor here closes it on every early return below.
    FileDescriptor in { *opened };

    // The photo may be the copy a previous generation left in the output
    // folder; the copy is then already in place.
    struct stat sourceStatus;
    struct stat destinationStatus;
    // Device and inode numbers detect the same file under another path. Because lstat is used, a
    // link at the destination is compared as the link itself, not its target.
    if (::fstat(in.fd, &sourceStatus) == 0 && ::lstat(destination.c_str(), &destinationStatus) == 0
        && sourceStatus.st_dev == destinationStatus.st_dev && sourceStatus.st_ino == destinationStatus.st_ino)
        return {};

    // The bytes go to a temporary file beside the destination, which becomes the destination only
    // through commit once the whole source has been read.
    auto out = TemporaryFile::createBeside(destination, 0666);
    if (!out)
        return fail(out.error());
    std::uintmax_t copied = 0;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail("read " + source + ": " + systemErrorText(errno));
        if (got == 0)
            return out->commit();
        copied += static_cast<std::uintmax_t>(got);
        // The cap is checked on the running total before writing. A file of 33554432 bytes plus
        // one therefore fails after reading at most one extra buffer.
        if (copied > maxPhotoBytes)
            return fail("read " + source + ": file is larger than the limit of " + std::to_string(maxPhotoBytes) + " bytes");
        if (auto written = writeAll(out->descriptor(), std::string_view(buffer, static_cast<std::size_t>(got))); !written)
            return fail("write " + destination + ": " + written.error().text);
    }
}

} // namespace kestrova::latex
