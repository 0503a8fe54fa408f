#include "extract/extract.hpp"
#include "extract/file_reading.hpp"

#include "core/text.hpp"

namespace kestrova::extract {

// The file's own bytes, trimmed: no character-set or line-end conversion, so a
// byte-order mark, CR LF pairs and legacy 8-bit text all stay as they are.
Result<std::string> extractTXT(const std::string& path)
{
    auto data = readImportedFile(path);
    if (!data)
        return fail(Error::wrap("failed to read text file", data.error()));
    const std::string_view text = trimWhiteSpace(*data);
    if (text.empty())
        return fail("text file is empty");
    return std::string(text);
}

} // namespace kestrova::extract
