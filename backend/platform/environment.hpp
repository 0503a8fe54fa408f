#pragma once

#include <optional>
#include <string>

namespace kestrova::platform {

// The value of an environment variable of this process; nothing when unset.
std::optional<std::string> environmentValue(const std::string& name);

// Sets an environment variable of this process, which the children it starts
// afterwards inherit. False when the system refuses the value.
bool setEnvironmentValue(const std::string& name, const std::string& value);

} // namespace kestrova::platform
