#include "platform/environment.hpp"

#include <cstdlib>
#include <mutex>

extern char** environ;

namespace kestrova::platform {

namespace {
// Readers and writers of the environment inside this program take turns, so a
// reader never copies a value while another task replaces it.
std::mutex& environmentLock()
{
    static std::mutex lock;
    return lock;
}
}

std::optional<std::string> environmentValue(const std::string& name)
{
    std::lock_guard lock(environmentLock());
    const char* value = std::getenv(name.c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

bool setEnvironmentValue(const std::string& name, const std::string& value)
{
    std::lock_guard lock(environmentLock());
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

std::vector<std::string> environmentSnapshot()
{
    std::lock_guard lock(environmentLock());
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

} // namespace kestrova::platform
