/*
 * Checks that plain-text extraction returns a file's bytes with only the leading and trailing
 * white space removed, and that content made only of white space is rejected with an error.
 */
#include "extract/extract.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::test::TempFolder;

// A text file comes back as its own bytes, trimmed: no conversion of any kind.
TEST(ExtractTXT, GivesTheBytesTrimmed)
{
    struct Case {
        const char* label;
        std::string content;
        std::string expected;
    };
    const Case cases[] = {
        { "CR LF line ends stay", " Jean Dupont\r\nIngénieur\r\n\r\n", "Jean Dupont\r\nIngénieur" },
        { "a byte-order mark stays", "\xEF\xBB\xBFJean\n", "\xEF\xBB\xBFJean" },
        { "8-bit text is not converted", "Caf\xE9 cr\xE8me\n", "Caf\xE9 cr\xE8me" },
        { "Unicode white space is trimmed", "\xC2\xA0\xE2\x80\xA8Jean\xE3\x80\x80\t", "Jean" },
        { "inner white space stays", "a \t b", "a \t b" },
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // write replaces cv.txt on each pass, so each case reads only its own content from the one
        // folder.
        const auto result = extract::ExtractText(folder.write("cv.txt", c.content));
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(*result, c.expected);
    }
}

TEST(ExtractTXT, WhiteSpaceOnlyIsEmpty)
{
    // The empty file, ASCII white space and the non-ASCII white space case all lead to the same
    // error.
    const std::string contents[] = { "", " \r\n\t\n", "\xC2\xA0\xE2\x80\xA9\v\f" };
    TempFolder folder;
    for (const auto& content : contents) {
        SCOPED_TRACE(content);
        const auto result = extract::ExtractText(folder.write("blank.txt", content));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().text, "text file is empty");
    }
}
