#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kestrova::platform {

// The PATH values that the system keeps outside the process environment
// (on Windows, the machine and user values of the registry). A value that
// cannot be read as text is absent.
class RegistrySource {
public:
    virtual ~RegistrySource() = default;

    virtual std::optional<std::string> machinePath() = 0;
    virtual std::optional<std::string> userPath() = 0;
};

// The system's source. Linux keeps no such values: it reads nothing.
std::shared_ptr<RegistrySource> systemRegistrySource();

} // namespace kestrova::platform
