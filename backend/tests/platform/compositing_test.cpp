/*
 * Checks how chooseCompositing picks a compositing mode from a GraphicsFacts value, and how
 * probeGraphics fills that value from the environment. The table shows the order of precedence. A
 * recognised setting, matched without regard to letter case, decides first. Next comes Mesa being
 * forced to software. Last comes whether any render node other than vgem exists. An unknown or
 * empty setting is passed over, and the reason text names it.
 */
#include "platform/compositing.hpp"

#include <gtest/gtest.h>

namespace kestrova::platform {
namespace {

// One row holds the facts given to chooseCompositing: render driver names, whether software GL is
// forced, and the optional setting. It also holds the expected mode and the exact reason text.
struct Case {
    const char* name;
    GraphicsFacts facts;
    Compositing expected;
    const char* reason;
};

TEST(Compositing, ChosenFromTheMachineUnlessTheSettingDecides)
{
    // The reason names the driver of the GPU node, as amdgpu beside vgem shows. A setting of OFF
    // counts as off, so letter case does not matter. An ignored setting is appended to the
    // machine's reason in parentheses.
    const Case cases[] = {
        { "a GPU", { { "i915" }, false, std::nullopt }, Compositing::On, "GPU render node (i915)" },
        { "a GPU beside vgem", { { "amdgpu", "vgem" }, false, std::nullopt }, Compositing::On,
            "GPU render node (amdgpu)" },
        { "no render node", { {}, false, std::nullopt }, Compositing::Off, "no DRI render node" },
        { "only vgem", { { "vgem" }, false, std::nullopt }, Compositing::Off, "only software render nodes (vgem)" },
        { "Mesa forced to software", { { "i915" }, true, std::nullopt }, Compositing::Off,
            "LIBGL_ALWAYS_SOFTWARE is set" },
        { "forced on without GPU", { {}, false, "on" }, Compositing::On, "KESTROVA_COMPOSITING=on" },
        { "forced off with a GPU", { { "i915" }, false, "OFF" }, Compositing::Off, "KESTROVA_COMPOSITING=off" },
        { "forced on over Mesa software", { { "i915" }, true, "on" }, Compositing::On, "KESTROVA_COMPOSITING=on" },
        { "an unknown setting", { {}, false, "maybe" }, Compositing::Off,
            "no DRI render node (KESTROVA_COMPOSITING=maybe ignored: use on or off)" },
        { "an empty setting", { { "nouveau" }, false, "" }, Compositing::On,
            "GPU render node (nouveau) (KESTROVA_COMPOSITING= ignored: use on or off)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompositingChoice choice = chooseCompositing(c.facts);
        EXPECT_EQ(choice.compositing, c.expected);
        EXPECT_EQ(choice.reason, c.reason);
    }
}

// This test sets and clears real variables of the test process. Both are unset at the end so that
// later tests do not inherit them.
TEST(Compositing, ProbeReadsTheSettingAndMesa)
{
    ::setenv("KESTROVA_COMPOSITING", "off", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    GraphicsFacts facts = probeGraphics();
    EXPECT_EQ(facts.setting, "off");
    EXPECT_TRUE(facts.softwareGlForced);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "0", 1);
    ::unsetenv("KESTROVA_COMPOSITING");
    // LIBGL_ALWAYS_SOFTWARE set to 0 counts as not forced. The variable's value matters here, not
    // only its presence.
    facts = probeGraphics();
    EXPECT_EQ(facts.setting, std::nullopt);
    EXPECT_FALSE(facts.softwareGlForced);
    ::unsetenv("LIBGL_ALWAYS_SOFTWARE");
    // Every render node of this machine has a driver name (or "unknown").
    for (const std::string& driver : facts.renderDrivers)
        EXPECT_FALSE(driver.empty());
}

} // namespace
} // namespace kestrova::platform
