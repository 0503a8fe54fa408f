/*
 * Checks maskAPIKey. A key of eight bytes or fewer masks to empty text. A longer key keeps four
 * bytes at each end, with one bullet per hidden byte; for example 39 bytes gives 4 + 31 + 4.
 */
#include "settings/api_key.hpp"

#include <gtest/gtest.h>

namespace kestrova::settings {
namespace {

// Each U+2022 bullet is three UTF-8 bytes, so masks are built by bullet count, not byte length.
std::string bullets(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += "\u2022";
    return text;
}

TEST(MaskedKey, ShowsFourBytesAtEachEndAndOneBulletPerHiddenByte)
{
    struct Case {
        std::string key;
        std::string mask;
    };
    const std::string key39 = "AIzaSyB" + std::string(28, 'x') + "WXYZ";
    ASSERT_EQ(key39.size(), 39u);
    const Case cases[] = {
        { "", "" },
        { "abc", "" },
        { "abcdefgh", "" },
        { "abcdefghi", "abcd" + bullets(1) + "fghi" },
        { "abcdefghij", "abcd" + bullets(2) + "ghij" },
        { key39, "AIza" + bullets(31) + "WXYZ" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(maskAPIKey(c.key), c.mask);
    }
}

} // namespace
} // namespace kestrova::settings
