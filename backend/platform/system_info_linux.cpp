/*
 * Answers two questions about the running machine from Linux's own interfaces: the executable's
 * path through /proc and the architecture through uname.
 */
#include "platform/system_info.hpp"

#include <limits.h>
#include <string_view>
#include <sys/utsname.h>
#include <unistd.h>

namespace kestrova::platform {

std::optional<std::string> executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminator, and a result that fills the whole buffer may be cut off, so it
    // is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string texLiveArchitecture()
{
    struct utsname names {};
    // When uname fails, x86_64 is assumed.
    if (::uname(&names) != 0)
        return "x86_64";
    const std::string_view machine = names.machine;
    // TeX Live names the 32-bit builds after the family, not the exact model.
    if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")
        return "i386";
    if (machine.starts_with("armv6") || machine.starts_with("armv7"))
        return "armhf";
    return std::string(machine);
}

} // namespace kestrova::platform
