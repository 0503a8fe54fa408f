/*
 * Finds files on disk. resourcePath looks for a shipped file in the working directory, then in
 * folders derived from the executable's location, then in the install prefix. userDataPath builds
 * per-user paths under the XDG data folder and falls back to resourcePath.
 */
#include "settings/paths.hpp"

#include "platform/environment.hpp"
#include "platform/folders.hpp"
#include "platform/system_info.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

namespace kestrova::settings {

namespace fs = std::filesystem;

namespace {

// Any failure to get the status counts as absence.
bool hasStatus(const std::string& path)
{
    std::error_code error;
    // fs::status follows symbolic links, so a link to nothing counts as absent.
    const auto status = fs::status(path, error);
    return !error && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

// Removes "." and ".." steps, doubled separators and a trailing separator.
std::string cleanPath(const fs::path& path)
{
    std::string text = path.lexically_normal().string();
    // The size > 1 test keeps a lone "/" root intact.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    // An empty name gives the folder itself, cleaned.
    if (name.empty())
        return cleanPath(folder);
    return cleanPath(folder + "/" + name);
}

} // namespace

std::string resourcePath(const std::string& name)
{
    if (hasStatus(name)) {
        std::error_code error;
        const fs::path absolute = fs::absolute(name, error);
        // A relative name found in the working directory comes back absolute; if making it
        // absolute fails, it comes back unchanged.
        return error ? name : cleanPath(absolute);
    }

    std::vector<std::string> folders;
    // Without a known executable path, only the installed data folder is tried.
    if (const auto executable = platform::executablePath()) {
        const std::string folder = fs::path(*executable).parent_path().string();
        folders.push_back(folder);
        folders.push_back(joinPath(folder, KESTROVA_RELATIVE_DATA_DIR));
    }
    folders.push_back(KESTROVA_INSTALLED_DATA_DIR);

    for (const auto& folder : folders) {
        const std::string candidate = joinPath(folder, name);
        if (hasStatus(candidate))
            return candidate;
    }
    return name;
}

std::string userDataPath(const std::string& name)
{
    // Unlike settingsFilePath, any non-empty HOME is taken here, even a relative one.
    std::string base;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const auto dataHome = platform::environmentValue("XDG_DATA_HOME"); dataHome && dataHome->starts_with('/'))
        base = *dataHome;
    else if (const auto home = platform::environmentValue("HOME"); home && !home->empty())
        base = joinPath(*home, ".local/share");
    if (base.empty())
        return resourcePath(name);

    // The folder is created with mode 0755 and the result is ignored.
    const std::string folder = joinPath(base, "Kestrova");
    (void)platform::createFolders(folder, 0755);
    return joinPath(folder, name);
}

} // namespace kestrova::settings
