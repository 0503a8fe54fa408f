/*
 * Lists the installed CV templates from the fixed catalogue. It skips any template whose .tex file
 * is missing and attaches each preview PNG as a base64 data URL.
 */
#include "latex/catalogue.hpp"

#include "core/file_io.hpp"
#include "settings/paths.hpp"

#include <algorithm>
#include <cerrno>
#include <openssl/evp.h>
#include <sys/stat.h>

namespace kestrova::latex {

namespace {

std::string base64(std::string_view bytes)
{
    // EVP_EncodeBlock writes 4 characters per 3 input bytes, rounding up, plus a terminating NUL:
    // 5 bytes need 8 characters and 9 bytes of room. The resize then drops the NUL.
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(std::max(length, 0)));
    return encoded;
}

// Only a missing file (or a missing folder on its path) counts as absent; a
// status that fails for another reason, such as denied access, keeps the row.
bool isMissing(const std::string& path)
{
    struct stat status;
    // errno is read only after stat has failed, when it holds stat's reason.
    return ::stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

std::string_view templateLabel(std::string_view file)
{
    // Each lookup is a linear pass over the catalogue's rows.
    for (const auto& row : templateCatalogue)
        if (row.file == file)
            return row.label;
    return {};
}

bool isCatalogueTemplate(std::string_view name)
{
    return std::ranges::any_of(templateCatalogue, [name](const CatalogueRow& row) { return row.file == name; });
}

Result<std::vector<Template>> GetTemplates()
{
    std::vector<Template> templates;
    for (const auto& row : templateCatalogue) {
        if (isMissing(settings::resourcePath("templates/" + std::string(row.file))))
            continue;
        std::string preview;
        if (const auto picture = readWholeFile(settings::resourcePath("template_previews/" + std::string(row.preview))))
            preview = "data:image/png;base64," + base64(*picture);
        templates.push_back({ std::string(row.file), std::string(row.label), std::move(preview) });
    }
    if (templates.empty())
        return fail("no templates found in the 'templates/' folder — check your installation");
    return templates;
}

} // namespace kestrova::latex
