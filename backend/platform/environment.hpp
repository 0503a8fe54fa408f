#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {

// The value of an environment variable of this process; nothing when unset.
std::optional<std::string> environmentValue(const std::string& name);

// Sets an environment variable of this process, which the children it starts
// afterwards inherit. False when the system refuses the value.
bool setEnvironmentValue(const std::string& name, const std::string& value);

// Every "NAME=value" entry of this process's environment, copied under the
// same lock as the writers, for the environment of a child process.
std::vector<std::string> environmentSnapshot();

} // namespace kestrova::platform
