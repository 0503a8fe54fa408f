#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::platform {

// Whether the web view composites its page on the GPU. On a software
// renderer, compositing costs memory, start-up time and a full-window repaint
// for each animation frame; drawing the page directly is cheaper there.
enum class Compositing {
    On,
    Off,
};

// What the machine tells about its graphics.
struct GraphicsFacts {
    // The kernel drivers behind the DRI render nodes (/dev/dri/renderD*), by
    // name ("i915", "amdgpu", "vgem"...); empty when there is no render node.
    std::vector<std::string> renderDrivers;
    // LIBGL_ALWAYS_SOFTWARE is set to a true value: Mesa renders in software.
    bool softwareGlForced = false;
    // The setting KESTROVA_COMPOSITING, when set.
    std::optional<std::string> setting;
};

struct CompositingChoice {
    Compositing compositing;
    // Why, in a few words, for the log and for tests.
    std::string reason;
};

// The setting "on" or "off" decides; otherwise a real GPU keeps compositing
// on, and a machine without a render node, with only software render drivers,
// or with Mesa told to render in software turns it off. Any other value of
// the setting is ignored (the reason says so).
CompositingChoice chooseCompositing(const GraphicsFacts& facts);

// Kernel drivers that expose a render node without a GPU behind it.
bool isSoftwareRenderDriver(std::string_view driver);

// Reads the facts from this machine: /sys/class/drm and the environment.
GraphicsFacts probeGraphics();

} // namespace kestrova::platform
