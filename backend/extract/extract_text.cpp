#include "extract/extract.hpp"
#include "extract/pdf_reading.hpp"

#include "core/text.hpp"

#include <cerrno>
#include <locale>
#include <optional>
#include <sys/stat.h>

namespace kestrova::extract {

namespace {

bool fileIsMissing(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return false;
    // Only "not there" counts; any other failure (access denied, a name too
    // long) is left for the format's reader to report in its own words.
    return errno == ENOENT || errno == ENOTDIR;
}

// From the last dot of the last path element to the end; empty when that
// element has no dot. Both slash and backslash end the search.
std::string_view extensionOf(std::string_view path)
{
    for (std::size_t i = path.size(); i-- > 0;) {
        const char c = path[i];
        if (c == '/' || c == '\\')
            return {};
        if (c == '.')
            return path.substr(i);
    }
    return {};
}

void appendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Unicode lower case through the C.UTF-8 locale's character classes, so that
// the error text shows an extension such as ".ÉPUB" as ".épub". Bytes that are
// not valid UTF-8 stay as they are.
std::string lowerCase(std::string_view text)
{
    static const std::optional<std::locale> unicode = []() -> std::optional<std::locale> {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }();

    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto decoded = decodeUtf8At(text, pos);
        if (decoded.length == 0) {
            out += text[pos++];
            continue;
        }
        char32_t c = decoded.codePoint;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        else if (c >= 0x80 && unicode)
            c = static_cast<char32_t>(std::use_facet<std::ctype<wchar_t>>(*unicode).tolower(static_cast<wchar_t>(c)));
        appendUtf8(out, c);
        pos += decoded.length;
    }
    return out;
}

} // namespace

Result<std::string> ExtractText(const std::string& path)
{
    auto document = ExtractDocument(path, {});
    if (!document)
        return fail(document.error());
    return std::move(document->text);
}

Result<ExtractedText> ExtractDocument(const std::string& path, const ScanOptions& scans)
{
    const auto plain = [](Result<std::string> text) -> Result<ExtractedText> {
        if (!text)
            return fail(text.error());
        return ExtractedText { std::move(*text), false };
    };
    if (fileIsMissing(path))
        return fail("file not found: " + path);

    const std::string extension = lowerCase(extensionOf(path));
    if (extension == ".pdf")
        return extractPDFFile(path, scans);
    if (extension == ".txt")
        return plain(extractTXT(path));
    if (extension == ".docx")
        return plain(extractDOCX(path));
    if (extension == ".odt")
        return plain(extractODT(path));
    return fail("unsupported format '" + extension + "' — use PDF, DOCX or TXT");
}

} // namespace kestrova::extract
