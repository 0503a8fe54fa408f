/*
 * Checks that PDF pages render to PNG and which output PDFs may be used or listed. renderPdfPage
 * is run on fixture PDFs to check page count, size, per-page content and error texts. outputPdf
 * and listOutputPdfs are run inside a temporary XDG_DATA_HOME, whose output folder is resolved by
 * settings::userDataPath. The two file checks accept only regular PDFs placed directly in that
 * folder.
 */
#include "files/output_folder.hpp"
#include "preview/pdf_preview.hpp"
#include "settings/paths.hpp"
#include "support/test_folders.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>

namespace kestrova::preview {
namespace {

namespace fs = std::filesystem;

// String-literal concatenation with the macro gives fixture paths that hold whatever folder the
// tests run from.
const std::string fixtures = KESTROVA_SOURCE_DIR "/backend/tests/extract/fixtures/";

// Width and height from a PNG's header chunk; zero when it is no PNG.
std::pair<int, int> pngSize(const std::string& png)
{
    // The header needs 24 bytes: an 8-byte signature, a 4-byte chunk length and the 4-byte IHDR
    // type, then the width at offset 16 and the height at offset 20.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return { 0, 0 };
    // Reads four bytes as a big-endian number. For the bytes 00 00 02 58, the value is 600.
    const auto number = [&png](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(png[at + i]);
        return static_cast<int>(value);
    };
    return { number(16), number(20) };
}

TEST(PdfPreview, RendersEachPageAtTheAskedWidth)
{
    // Three A4 pages, each with its own text.
    const auto first = renderPdfPage(fixtures + "multipage.pdf", 0, 600);
    const auto third = renderPdfPage(fixtures + "multipage.pdf", 2, 600);
    ASSERT_TRUE(first) << first.error().text;
    ASSERT_TRUE(third) << third.error().text;
    EXPECT_EQ(first->pageCount, 3);
    EXPECT_EQ(third->page, 2);
    // The size renderPdfPage reports must equal the size stored inside the PNG itself.
    EXPECT_EQ(pngSize(first->png), (std::pair { first->width, first->height }));
    EXPECT_NEAR(first->width, 600, 1);
    // A4: 841.89 / 595.276 of the width.
    EXPECT_NEAR(first->height, 600 * 841.89 / 595.276, 2);
    // Different pages must give different images, which shows that the page index is used.
    EXPECT_NE(first->png, third->png);
    // pngDataUrl wraps the bytes as a base64 data URL. Its start is fixed by the PNG signature.
    EXPECT_TRUE(pngDataUrl(first->png).starts_with("data:image/png;base64,iVBORw0KGgo"));
}

TEST(PdfPreview, FailuresNameTheFileAndTheCause)
{
    test::TempFolder folder;
    test::writeFile(folder / "notes.pdf", "plain text, no PDF");
    struct Case {
        std::string path;
        int page;
        int width;
        std::string expected;
    };
    // Messages count pages from one, so index 3 is reported as page 4 and index -1 as page 0. Only
    // the file name, never its folder, appears in the text.
    const Case cases[] = {
        { fixtures + "multipage.pdf", 3, 600, "cannot show multipage.pdf: it has no page 4" },
        { fixtures + "multipage.pdf", -1, 600, "cannot show multipage.pdf: it has no page 0" },
        { fixtures + "multipage.pdf", 0, 0, "cannot show multipage.pdf: a width of 0 pixels is not possible" },
        { fixtures + "encrypted.pdf", 0, 600, "cannot show encrypted.pdf: not a readable PDF" },
        { folder / "notes.pdf", 0, 600, "cannot show notes.pdf: not a readable PDF" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " page " + std::to_string(c.page));
        const auto rendered = renderPdfPage(c.path, c.page, c.width);
        ASSERT_FALSE(rendered);
        EXPECT_EQ(rendered.error().text, c.expected);
    }
}

TEST(OutputPdf, OnlyPdfsDirectlyInTheOutputFolderPass)
{
    test::TempFolder data;
    test::ScopedEnvironment environment { { "XDG_DATA_HOME", data.path() } };
    const std::string output = settings::userDataPath("output");
    test::writeFile(output + "/cv.pdf", "%PDF-1.5");
    test::writeFile(output + "/cv.tex", "tex");
    test::writeFile(data / "elsewhere.pdf", "%PDF-1.5");
    fs::create_directories(output + "/inner");
    test::writeFile(output + "/inner/deep.pdf", "%PDF-1.5");
    fs::create_symlink(data / "elsewhere.pdf", output + "/link.pdf");

    // An accepted path comes back in canonical form. Dot-dot segments are resolved before the
    // check, so inner/../cv.pdf is accepted as cv.pdf.
    EXPECT_EQ(files::outputPdf(output + "/cv.pdf").value_or("refused"), fs::canonical(output + "/cv.pdf").string());
    EXPECT_EQ(files::outputPdf(output + "/inner/../cv.pdf").value_or("refused"), fs::canonical(output + "/cv.pdf").string());
    struct Case {
        std::string path;
        std::string expected;
    };
    // A symlink inside the folder that points outside is refused just like the outside file. A PDF
    // in a subfolder is also refused. The last two rows give the system error text for a missing
    // file, and a separate message for an empty path.
    const Case cases[] = {
        { data / "elsewhere.pdf", "cannot use elsewhere.pdf: it is not in the output folder" },
        { output + "/link.pdf", "cannot use link.pdf: it is not in the output folder" },
        { output + "/inner/deep.pdf", "cannot use deep.pdf: it is not in the output folder" },
        { output + "/cv.tex", "cannot use cv.tex: it is not a PDF" },
        { output + "/missing.pdf", "cannot use missing.pdf: No such file or directory" },
        { "", "cannot use : not a file name" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto checked = files::outputPdf(c.path);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().text, c.expected);
    }
}

TEST(OutputPdf, RecentListIsNewestFirstAndHoldsOnlyPdfs)
{
    test::TempFolder data;
    // TZ set to UTC, followed by tzset, makes the modified times format the same way on every
    // machine.
    test::ScopedEnvironment environment { { "XDG_DATA_HOME", data.path() }, { "TZ", "UTC" } };
    ::tzset();
    // With nothing written yet, the list is empty.
    EXPECT_TRUE(files::listOutputPdfs(10).empty());
    const std::string output = settings::userDataPath("output");
    // Writes a file, then sets both its access and modification times to the given epoch second.
    const auto make = [&output](const std::string& name, std::time_t when) {
        test::writeFile(output + "/" + name, "%PDF-1.5");
        const struct timespec times[2] = { { when, 0 }, { when, 0 } };
        ::utimensat(AT_FDCWD, (output + "/" + name).c_str(), times, 0);
    };
    make("old.pdf", 1'700'000'000);
    make("new.pdf", 1'800'000'000);
    make("middle.pdf", 1'750'000'000);
    // The .tex file is the newest, yet it must not be listed. The folder named like a PDF and the
    // symlink are left out too.
    make("notes.tex", 1'900'000'000);
    fs::create_directories(output + "/folder.pdf");
    fs::create_symlink(output + "/old.pdf", output + "/link.pdf");

    std::vector<std::string> rows;
    for (const auto& pdf : files::listOutputPdfs(10))
        rows.push_back(pdf.name + " " + pdf.modified + " " + (pdf.path == output + "/" + pdf.name ? "path" : pdf.path));
    EXPECT_EQ(rows,
        (std::vector<std::string> { "new.pdf 2027-01-15 08:00 path", "middle.pdf 2025-06-15 15:06 path",
            "old.pdf 2023-11-14 22:13 path" }));
    // The argument caps the number of entries returned, keeping the newest.
    EXPECT_EQ(files::listOutputPdfs(2).size(), 2u);
}

} // namespace
} // namespace kestrova::preview
