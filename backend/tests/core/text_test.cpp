#include "core/text.hpp"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly)
{
    struct Case {
        std::string input;
        std::string trimmed;
    };
    const Case cases[] = {
        { "  key \r\n", "key" },
        { "\xC2\xA0key\xE2\x80\xA8", "key" },           // no-break space, line separator
        { "\xEF\xBB\xBFkey", "\xEF\xBB\xBFkey" },       // a byte-order mark is not white space
        { "\x85key", "\x85key" },                       // a lone continuation byte is not U+0085
        { "\xC2\x85key\t", "key" },                     // U+0085 encoded properly is
        { "\xE3\x80\x80 ", "" },                        // ideographic space
        { "a b", "a b" },
        { "key\xFF ", "key\xFF" },                      // invalid bytes stop the trimming
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(trimWhiteSpace(c.input), c.trimmed);
    }
}

TEST(Text, InvalidUtf8BytesAreEachReplaced)
{
    struct Case {
        std::string input;
        std::string output;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        { "plain", "plain" },
        { "\xC3\xA9", "\xC3\xA9" },
        { "\xE9t\xE9", fffd + "t" + fffd },
        { "\xE2\x82", fffd + fffd },                    // truncated sequence: one per byte
        { "\xED\xA0\x80", fffd + fffd + fffd },         // surrogate
        { "\xC0\xAF", fffd + fffd },                    // overlong
        { "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(toValidUtf8(c.input), c.output);
    }
}

TEST(Text, ReplaceAll)
{
    EXPECT_EQ(replaceAll("a-b-c", "-", "--"), "a--b--c");
    EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
}

TEST(Text, ShortenForMessageKeepsTheBeginningWholeCharacters)
{
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    };
    const Case cases[] = {
        { "short", 10, "short" },
        { "exactly10!", 10, "exactly10!" },
        { "abcdefghijkl", 10, "abcdefghij … [2 more bytes cut]" },
        // "é" is two bytes; a cut inside it steps back before it.
        { "abcdefghi\xC3\xA9xyz", 10, "abcdefghi … [5 more bytes cut]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kestrova::shortenForMessage(c.text, c.max), c.expected);
    }
}
