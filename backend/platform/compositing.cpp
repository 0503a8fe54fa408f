/*
 * Decides whether the web view composites on the GPU, using facts about the machine's graphics.
 * chooseCompositing checks in order the KESTROVA_COMPOSITING setting, forced software GL, whether
 * any render node exists, and whether some render driver is not a software one. It returns the
 * choice with a short reason for the log.
 */
#include "platform/compositing.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace kestrova::platform {

namespace {

// An ASCII-lowered copy, so "ON" or "Off" match as well.
std::string lowered(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

} // namespace

bool isSoftwareRenderDriver(std::string_view driver)
{
    // vgem: a virtual memory manager for software rendering; vkms: a virtual
    // display; both give a render node that no GPU stands behind.
    constexpr std::array softwareDrivers { std::string_view("vgem"), std::string_view("vkms") };
    // Names must match exactly, case included; any other name, "unknown" included, counts as a
    // GPU.
    return std::ranges::find(softwareDrivers, driver) != softwareDrivers.end();
}

CompositingChoice chooseCompositing(const GraphicsFacts& facts)
{
    std::string note;
    if (facts.setting) {
        const std::string value = lowered(*facts.setting);
        if (value == "on")
            return { Compositing::On, "KESTROVA_COMPOSITING=on" };
        if (value == "off")
            return { Compositing::Off, "KESTROVA_COMPOSITING=off" };
        // An unknown value is not an error: the reason records that it was ignored, and the checks
        // below decide.
        note = " (KESTROVA_COMPOSITING=" + *facts.setting + " ignored: use on or off)";
    }
    if (facts.softwareGlForced)
        return { Compositing::Off, "LIBGL_ALWAYS_SOFTWARE is set" + note };
    if (facts.renderDrivers.empty())
        return { Compositing::Off, "no DRI render node" + note };
    const bool allSoftware = std::ranges::all_of(facts.renderDrivers, isSoftwareRenderDriver);
    if (allSoftware)
        return { Compositing::Off, "only software render nodes (" + facts.renderDrivers.front() + ")" + note };
    // The first driver that is not a software one is named in the reason.
    const auto gpu = std::ranges::find_if_not(facts.renderDrivers, isSoftwareRenderDriver);
    return { Compositing::On, "GPU render node (" + *gpu + ")" + note };
}

} // namespace kestrova::platform
