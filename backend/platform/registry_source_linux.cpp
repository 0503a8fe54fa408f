#include "platform/registry_source.hpp"

namespace kestrova::platform {

namespace {

// On Linux every PATH comes from the environment the program was started
// with; there is nothing to add in front of it.
class NoRegistrySource final : public RegistrySource {
public:
    std::optional<std::string> machinePath() override { return std::nullopt; }
    std::optional<std::string> userPath() override { return std::nullopt; }
};

} // namespace

std::shared_ptr<RegistrySource> systemRegistrySource()
{
    return std::make_shared<NoRegistrySource>();
}

} // namespace kestrova::platform
