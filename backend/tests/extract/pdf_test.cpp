#include "extract/extract.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::test::TempFolder;

namespace {

const std::string threePages = "Première page : Jean Dupont, ingénieur.\n"
                               "Second page: Python and C++ developer.\n"
                               "Third page: références disponibles.";

} // namespace

// The fixtures are made by scripts/make-extract-fixtures.
TEST(ExtractPDF, ReadsEveryPageThatCanBeRead)
{
    struct Case {
        const char* fixture;
        std::string expected;
    };
    const Case cases[] = {
        // Pages joined by one line feed; nothing marks where a page begins.
        { "multipage.pdf", threePages },
        // Encrypted with an owner password only: an empty password opens it.
        { "owner-password.pdf", threePages },
        // The page tree declares 20 pages and holds 3: the real ones are read.
        { "extra-count.pdf", threePages },
        // Page 2's content cannot be decoded: it gives nothing, the others their text.
        { "bad-page.pdf", "Première page : Jean Dupont, ingénieur.\n\nThird page: références disponibles." },
        // Two columns side by side come out one after the other, words and
        // lines separated as on the page.
        { "two-columns.pdf",
            "Expérience chez Société Générale à\nParis, développement d’outils de calcul\nde risque.\n"
            "Compétences : C++, Python, SQL,\nanglais courant." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto result = extract::ExtractText(test::fixture(c.fixture));
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(*result, c.expected);
    }
}

TEST(ExtractPDF, ReportsWhyThereIsNoText)
{
    struct Case {
        const char* fixture;
        std::string error;
    };
    const Case cases[] = {
        { "encrypted.pdf", "failed to open PDF: the document is encrypted and needs a password" },
        { "no-pages.pdf", "PDF file is empty or unreadable" },
        // The PDF reader takes a page count larger than the file's number of
        // objects for no pages at all.
        { "huge-count.pdf", "PDF file is empty or unreadable" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto result = extract::ExtractText(test::fixture(c.fixture));
        ASSERT_FALSE(result) << *result;
        EXPECT_EQ(result.error().text, c.error);
    }
}

TEST(ExtractPDF, BytesThatAreNoPDFFailToOpen)
{
    TempFolder folder;
    struct Case {
        const char* label;
        std::string content;
        std::string error;
    };
    const Case cases[] = {
        { "empty file", "", "failed to open PDF: not a readable PDF document" },
        // The PDF reader's own description of what went wrong.
        { "plain text", "Jean Dupont, ingénieur, Paris", "failed to open PDF: Couldn't read xref table" },
        { "header and nothing else", "%PDF-1.4\n%%EOF\n", "failed to open PDF: Couldn't read xref table" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = extract::ExtractText(folder.write("cv.pdf", c.content));
        ASSERT_FALSE(result) << *result;
        EXPECT_EQ(result.error().text, c.error);
    }
}

// The PDF reader's complaints about damaged files are not printed.
TEST(ExtractPDF, WritesNothingToStandardError)
{
    TempFolder folder;
    const std::string garbage = folder.write("cv.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >>\n");
    testing::internal::CaptureStderr();
    (void)extract::ExtractText(test::fixture("bad-page.pdf"));
    (void)extract::ExtractText(test::fixture("huge-count.pdf"));
    (void)extract::ExtractText(garbage);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
