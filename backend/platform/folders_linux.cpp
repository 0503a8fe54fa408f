/*
 * Creates a folder path one component at a time, then checks that the final path is a folder,
 * because mkdir reports EEXIST for any existing entry.
 */
#include "platform/folders.hpp"

#include "core/file_io.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace kestrova::platform {

Status createFolders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return fail("mkdir: empty path");
    // Create each ancestor in turn, from the root down.
    std::size_t position = 0;
    while (true) {
        // The search starts one past the previous slash, so for "/a/b" the prefixes are "/a" and
        // then, once find gives npos, the whole "/a/b".
        position = path.find('/', position + 1);
        const std::string prefix = path.substr(0, position);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
            const int saved = errno;
            return fail("mkdir " + prefix + ": " + systemErrorText(saved));
        }
        if (position == std::string::npos)
            break;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return fail("mkdir " + path + ": " + systemErrorText(errno));
    if (!S_ISDIR(info.st_mode))
        return fail("mkdir " + path + ": " + systemErrorText(ENOTDIR));
    return {};
}

} // namespace kestrova::platform
