/*
 * Locates the pdflatex executable. FindPdfLatex first puts the registry source's PATH values in
 * front of the process PATH, then searches PATH. After that it tries candidates built from
 * SearchRoots in order: the per-user .TinyTeX and ~/bin places, the system candidates, then each
 * TeX Live folder. The first candidate that exists is returned; with none, the failure text names
 * the download address.
 */
#include "latex/discovery/pdflatex_discovery.hpp"

#include "platform/environment.hpp"
#include "platform/executable_search.hpp"
#include "platform/registry_source.hpp"
#include "platform/system_info.hpp"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>

namespace kestrova::latex {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgram = "pdflatex";
constexpr std::string_view kDefaultDownloadUrl = "https://miktex.org/download";

// Joins the non-empty parts with one separator and cleans the result; with an
// empty first part the path stays relative.
std::string joinPath(std::initializer_list<std::string_view> parts)
{
    std::string joined;
    for (const auto part : parts) {
        if (part.empty())
            continue;
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    std::string text = fs::path(joined).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Folder names under the TeX Live root, in ascending byte order. The listing
// is used whole or not at all.
std::vector<std::string> texLiveYears(const std::string& root)
{
    std::vector<std::string> names;
    std::error_code error;
    // Any error while listing empties the result, so a partial list is never used; symlink_status
    // skips links, so only real folders count.
    fs::directory_iterator entries(root, error);
    if (error)
        return {};
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
        if (error)
            return {};
        std::error_code typeError;
        if (it->symlink_status(typeError).type() == fs::file_type::directory && !typeError)
            names.push_back(it->path().filename().string());
    }
    if (error)
        return {};
    // Ascending order puts older years first, and FindPdfLatex takes the first candidate that
    // exists, so the oldest year found wins.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> candidatePaths(const SearchRoots& roots)
{
    // With neither an explicit home nor HOME, home is empty and the per-user candidates become
    // relative paths. Example: architecture "x86_64" gives the folder "x86_64-linux".
    const std::string home = roots.home ? *roots.home : platform::environmentValue("HOME").value_or("");
    const std::string binFolder = (roots.architecture ? *roots.architecture : platform::texLiveArchitecture()) + "-linux";

    std::vector<std::string> candidates;
    candidates.push_back(joinPath({ home, ".TinyTeX", "bin", binFolder, kProgram }));
    candidates.push_back(joinPath({ home, "bin", kProgram }));
    for (const auto& candidate : roots.systemCandidates)
        candidates.push_back(candidate);
    for (const auto& year : texLiveYears(roots.texLiveRoot))
        candidates.push_back(joinPath({ roots.texLiveRoot, year, "bin", binFolder, kProgram }));
    return candidates;
}

// The first candidate whose status can be had is taken, whatever it is.
bool hasStatus(const std::string& path)
{
    std::error_code error;
    const auto status = fs::status(path, error);
    // fs::status follows links, so a dangling link gives not_found and is skipped.
    return !error && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

std::string notFoundText()
{
    std::string url = platform::environmentValue("KESTROVA_MIKTEX_URL").value_or("");
    // An empty setting counts as unset.
    if (url.empty())
        url = kDefaultDownloadUrl;
    return "pdflatex not found — install MiKTeX from " + url;
}

} // namespace

void tryRefreshWindowsRegistryPath(platform::RegistrySource& source)
{
    std::vector<std::string> values;
    if (auto machine = source.machinePath())
        values.push_back(std::move(*machine));
    if (auto user = source.userPath())
        values.push_back(std::move(*user));
    if (values.empty())
        return;

    // Example: machine value M, user value U and PATH P give M, U and P joined by the platform
    // separator. An empty PATH leaves a trailing separator, and a failed set is ignored.
    std::string prefix = values.front();
    for (std::size_t i = 1; i < values.size(); ++i)
        prefix += platform::pathListSeparator + values[i];
    const std::string current = platform::environmentValue("PATH").value_or("");
    // Every search refreshes PATH; once the values stand in front, adding them
    // again would only make PATH longer on each call.
    if (current == prefix || current.starts_with(prefix + platform::pathListSeparator))
        return;
    (void)platform::setEnvironmentValue("PATH", prefix + platform::pathListSeparator + current);
}

void tryRefreshWindowsRegistryPath()
{
    auto source = platform::systemRegistrySource();
    tryRefreshWindowsRegistryPath(*source);
}

Result<std::string> FindPdfLatex(const DiscoveryOptions& options)
{
    // The refresh comes first so that the PATH read below already holds the registry values.
    if (options.registry)
        tryRefreshWindowsRegistryPath(*options.registry);
    else
        tryRefreshWindowsRegistryPath();

    const std::string path = platform::environmentValue("PATH").value_or("");
    if (auto found = platform::findExecutableInPath(kProgram, path))
        return std::move(*found);

    for (auto& candidate : candidatePaths(options.roots)) {
        if (hasStatus(candidate))
            return std::move(candidate);
    }
    return fail(notFoundText());
}

Result<std::string> FindPdfLatex()
{
    return FindPdfLatex(DiscoveryOptions {});
}

} // namespace kestrova::latex
