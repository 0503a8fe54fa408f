/*
 * Walks a PATH value entry by entry and returns the first absolute entry holding a regular file of
 * that name that this process may execute; stat follows links, so a link to such a file also
 * matches.
 */
#include "platform/executable_search.hpp"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform {

std::optional<std::string> findExecutableInPath(std::string_view name, std::string_view pathValue)
{
    std::size_t start = 0;
    // Using <= lets the empty entry after a trailing separator be visited; an empty pathValue
    // gives one empty entry and then nullopt.
    while (start <= pathValue.size()) {
        std::size_t end = pathValue.find(pathListSeparator, start);
        if (end == std::string_view::npos)
            end = pathValue.size();
        const std::string_view entry = pathValue.substr(start, end - start);
        start = end + 1;

        if (entry.empty() || entry.front() != '/')
            continue;
        // For example "/opt/x/" with "tool" joins to "/opt/x//tool", which normalizes to
        // "/opt/x/tool".
        const std::string candidate = std::filesystem::path(std::string(entry) + "/" + std::string(name))
                                          .lexically_normal()
                                          .string();
        struct stat info {};
        if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::access(candidate.c_str(), X_OK) != 0)
            continue;
        return candidate;
    }
    return std::nullopt;
}

} // namespace kestrova::platform
