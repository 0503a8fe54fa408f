#pragma once

#include <optional>
#include <string>

namespace kestrova::platform {

// Full path of the running executable; nothing when the system cannot tell.
std::optional<std::string> executablePath();

// The machine's processor architecture as TeX Live names its binary folders
// ("x86_64", "aarch64", "i386", "armhf"...).
std::string texLiveArchitecture();

} // namespace kestrova::platform
