#include "extract/extract.hpp"

#include "docx_builder.hpp"
#include "odt_builder.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrova;
using kestrova::test::TempFolder;

namespace {

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string outcome(const Result<std::string>& result)
{
    return result ? "text: " + *result : "error: " + result.error().text;
}

} // namespace

// The extension of the last path element, in any letter case, picks the
// reader; the existence test comes before everything else.
TEST(ExtractText, ChoosesTheReaderByExtension)
{
    TempFolder folder;
    const std::string pdf = fileBytes(test::fixture("multipage.pdf"));
    const std::string pdfText = "Première page : Jean Dupont, ingénieur.\n"
                                "Second page: Python and C++ developer.\n"
                                "Third page: références disponibles.";
    folder.write("CV.PDF", pdf);
    folder.write("cv.Pdf", pdf);
    folder.write("NOTES.TXT", "  Notes\n");
    folder.write("notes.TxT", "Notes");
    test::writeOdt(folder.file("CV.Odt"), test::odtContentXml("<text:p>Jean Dupont</text:p>"));
    folder.write("cv.doc", "binary");
    folder.write("README", "no dot");
    folder.write("cv.v2/cv", "the dot is in the folder name");
    folder.write("cv.ÉPUB", "epub");
    folder.write("archive.tar.gz", "gz");
    folder.write("cv.", "a dot with nothing after it");
    folder.write("not-a-folder", "a plain file");
    std::filesystem::create_directory(folder.file("folder.txt"));

    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        { folder.file("CV.PDF"), "text: " + pdfText },
        { folder.file("cv.Pdf"), "text: " + pdfText },
        { folder.file("NOTES.TXT"), "text: Notes" },
        { folder.file("notes.TxT"), "text: Notes" },
        { folder.file("CV.Odt"), "text: Jean Dupont" },
        { folder.file("cv.doc"), "error: unsupported format '.doc' — use PDF, DOCX or TXT" },
        { folder.file("README"), "error: unsupported format '' — use PDF, DOCX or TXT" },
        { folder.file("cv.v2/cv"), "error: unsupported format '' — use PDF, DOCX or TXT" },
        { folder.file("cv.ÉPUB"), "error: unsupported format '.épub' — use PDF, DOCX or TXT" },
        { folder.file("archive.tar.gz"), "error: unsupported format '.gz' — use PDF, DOCX or TXT" },
        { folder.file("cv."), "error: unsupported format '.' — use PDF, DOCX or TXT" },
        // Missing: reported as such whatever the extension, with the path as given.
        { folder.file("missing.doc"), "error: file not found: " + folder.file("missing.doc") },
        { folder.file("missing.PDF"), "error: file not found: " + folder.file("missing.PDF") },
        { folder.file("no-folder/cv.txt"), "error: file not found: " + folder.file("no-folder/cv.txt") },
        { folder.file("not-a-folder/cv.txt"), "error: file not found: " + folder.file("not-a-folder/cv.txt") },
        { folder.file("missing"), "error: file not found: " + folder.file("missing") },
        // Present but not a file: the reader reports it in its own words.
        { folder.file("folder.txt"), "error: failed to read text file: open " + folder.file("folder.txt") + ": not a regular file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(outcome(extract::ExtractText(c.path)), c.expected);
    }
}

// No reader goes past the size limit, and each says which step failed.
TEST(ExtractText, FilesOverTheSizeLimitAreRefused)
{
    TempFolder folder;
    const std::string limit = std::to_string(extract::maxFileBytes);
    struct Case {
        std::string name;
        std::string words;
    };
    const Case cases[] = {
        { "big.pdf", "failed to open PDF" },
        { "big.docx", "failed to read DOCX file" },
        { "big.txt", "failed to read text file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(c.name, "x");
        // A sparse file: one byte more than the limit, without using the disk.
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(extract::maxFileBytes + 1)), 0);
        EXPECT_EQ(outcome(extract::ExtractText(path)),
            "error: " + c.words + ": file is larger than the limit of " + limit + " bytes");
        std::filesystem::remove(path);
    }
}

// Whatever the outcome, every file and archive entry that a call opened is
// closed when it returns.
TEST(ExtractText, LeavesNoFileOpen)
{
    TempFolder folder;
    test::writeDocx(folder.file("cv.docx"), test::documentXml("<w:p><w:r><w:t>Jean</w:t></w:r></w:p>"));
    test::writeDocx(folder.file("latin1.docx"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><document>Caf\xE9</document>");
    test::writeDocx(folder.file("blank.docx"), test::documentXml("<w:p/>"));
    test::writeZip(folder.file("no-main-part.docx"), { { "word/styles.xml", "<w:styles/>" } });
    test::writeOdt(folder.file("cv.odt"), test::odtContentXml("<text:p>Jean</text:p>"), test::odtStylesXml(""));
    const std::string paths[] = {
        folder.file("cv.odt"),
        folder.file("cv.docx"),
        folder.file("latin1.docx"),
        folder.file("blank.docx"),
        folder.file("no-main-part.docx"),
        test::fixture("multipage.pdf"),
        test::fixture("encrypted.pdf"),
        test::fixture("no-pages.pdf"),
        test::fixture("image-only.pdf"),
        folder.write("garbage.pdf", "not a PDF at all"),
        folder.write("garbage.docx", "not a ZIP archive"),
        folder.write("notes.txt", "Notes"),
        folder.write("blank.txt", " \n"),
        folder.file("missing.pdf"),
        folder.write("garbage.odt", "not a ZIP archive"),
        folder.write("cv.rtf", "unsupported"),
    };
    // Once before counting, so that what the libraries keep for the whole
    // process (font configuration, for one) is already there.
    for (const auto& path : paths)
        (void)extract::ExtractText(path);

    const int before = test::openDescriptorCount();
    int failures = 0;
    for (const auto& path : paths)
        failures += extract::ExtractText(path) ? 0 : 1;
    EXPECT_EQ(test::openDescriptorCount(), before);
    EXPECT_EQ(failures, 10); // both kinds of outcome were exercised
}
