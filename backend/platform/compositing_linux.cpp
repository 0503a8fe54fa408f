#include "platform/compositing.hpp"
#include "platform/environment.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kestrova::platform {

namespace {

bool isTrue(const std::optional<std::string>& value)
{
    return value && !value->empty() && *value != "0" && *value != "false";
}

// The render nodes that this process can see (/dev/dri/renderD*; a container
// may show none of the host's) and, for each, the name of its kernel driver:
// the last part of the link /sys/class/drm/renderDN/device/driver, or
// "unknown" when sysfs does not tell.
std::vector<std::string> renderDrivers()
{
    namespace fs = std::filesystem;
    std::vector<std::string> drivers;
    std::error_code error;
    for (fs::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with("renderD"))
            continue;
        std::error_code linkError;
        const fs::path driver = fs::read_symlink(fs::path("/sys/class/drm") / name / "device" / "driver", linkError);
        drivers.push_back(linkError ? std::string("unknown") : driver.filename().string());
    }
    std::ranges::sort(drivers);
    return drivers;
}

} // namespace

GraphicsFacts probeGraphics()
{
    return {
        .renderDrivers = renderDrivers(),
        .softwareGlForced = isTrue(environmentValue("LIBGL_ALWAYS_SOFTWARE")),
        .setting = environmentValue("KESTROVA_COMPOSITING"),
    };
}

} // namespace kestrova::platform
