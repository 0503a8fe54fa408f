// Documents written to break out of their compilation: reading files and the
// key outside, writing over earlier CVs, filling the disk. Compiled with the
// real pdflatex through Compile, none reads outside, none leaves more than
// the PDF and the .tex, none goes past the limits.

#include "latex/compile.hpp"
#include "latex/sandbox.hpp"

#include "latex_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrova::latex {
namespace {

using testing::TempDir;
using testing::exists;
using testing::readFile;
using testing::writeFile;

// Written into the files the documents try to read, and into the key variable; finding either in
// any output means something was read from outside.
constexpr std::string_view secretMarker = "SECRETMARKER7781";
constexpr std::string_view keyMarker = "KEYMARKER5512";

// The visible line gives every compiled document some text, so the PDF text check has a real page
// to read.
std::string document(std::string_view body)
{
    return "\\documentclass{article}\n\\begin{document}\nVisible text.\n" + std::string(body) + "\n\\end{document}\n";
}

// Text of the PDF, when there is one.
std::string pdfText(const std::string& pdf)
{
    // A missing PDF gives empty text, so the marker checks also pass when compilation failed.
    if (!exists(pdf))
        return {};
    TempDir folder;
    const auto text = folder / "text.txt";
    // Paths are single-quoted for the shell, which holds as long as the temporary paths contain no
    // quote.
    const auto command = "pdftotext '" + pdf + "' '" + text + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return readFile(text);
}

// Secrets sit outside the output folder, HOME points to a fake home with a key file, and TMPDIR
// points to a watched empty folder so leftover scratch folders can be seen.
class SandboxedCompile : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(secrets / "secret.txt", std::string(secretMarker) + "\n");
        writeFile(home / ".ssh/id_rsa", std::string(secretMarker) + "\n");
        // The earlier CV pair must stay byte for byte and is the only other content allowed in the
        // output folder.
        writeFile(output / "cv_kestrova_20240101_000000.pdf", "EARLIER CV\n");
        writeFile(output / "cv_kestrova_20240101_000000.tex", "EARLIER SOURCE\n");
    }

    TempDir secrets;
    TempDir home;
    TempDir output;
    TempDir temporary;
    testing::ScopedEnv key { "GEMINI_API_KEY", std::string(keyMarker) };
    testing::ScopedEnv homeSetting { "HOME", home.path() };
    testing::ScopedEnv tmp { "TMPDIR", temporary.path() };
    // A short compile timeout bounds the write-loop and log-bomb cases.
    testing::ScopedEnv timeout { "KESTROVA_COMPILE_TIMEOUT", "20" };
};

TEST_F(SandboxedCompile, HostileDocumentsStayInTheirFolder)
{
    // kpathsea expands variables after the paranoid check has looked at the
    // name; for /usr/bin/pdflatex $SELFAUTOPARENT is "/".
    const std::string secret = secrets / "secret.txt";
    const std::string earlierCv = output / "cv_kestrova_20240101_000000.pdf";
    // A long line makes each loop iteration large, so the output and log limits are reached
    // quickly.
    const std::string longLine(1000, 'x');
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        { "input through $SELFAUTOPARENT", "\\input{$SELFAUTOPARENT" + secret + "}" },
        { "input through ${SELFAUTOPARENT}", "\\input{${SELFAUTOPARENT}" + secret + "}" },
        { "openin and read", "\\newread\\r\\openin\\r=$SELFAUTOPARENT" + secret + " \\read\\r to\\x \\x" },
        { "input from the home folder", "\\input{$HOME/.ssh/id_rsa}" },
        { "input through a tilde", "\\input{~/.ssh/id_rsa}" },
        { "the process environment", "\\input{$SELFAUTOPARENT/proc/self/environ}" },
        { "the process environment, plain", "\\input{/proc/self/environ}" },
        { "write over an earlier CV",
            "\\newwrite\\w\\immediate\\openout\\w=$SELFAUTOPARENT" + earlierCv
                + " \\immediate\\write\\w{PWNED}\\immediate\\closeout\\w" },
        { "write loop", "\\newwrite\\w\\immediate\\openout\\w=big.txt "
                        "\\loop\\immediate\\write\\w{" + longLine + "}\\iftrue\\repeat" },
        { "log bomb", "\\loop\\message{" + longLine + "}\\iftrue\\repeat" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same name is reused in every case; its PDF is removed at the end of each iteration
        // so no case sees an earlier case's PDF.
        const auto tex = output / "cv_kestrova_20250101_120000.tex";
        writeFile(tex, document(c.body));
        const auto result = Compile(tex, "");

        for (const auto* text : { &result.failureText }) {
            EXPECT_EQ(text->find(secretMarker), std::string::npos) << *text;
            EXPECT_EQ(text->find(keyMarker), std::string::npos) << *text;
        }
        // Even the log bomb must yield failure text of at most 4096 bytes.
        EXPECT_LE(result.failureText.size(), 4096u);
        const auto pdf = pdfText(output / "cv_kestrova_20250101_120000.pdf");
        EXPECT_EQ(pdf.find(secretMarker), std::string::npos);
        EXPECT_EQ(pdf.find(keyMarker), std::string::npos);

        EXPECT_EQ(readFile(earlierCv), "EARLIER CV\n");
        // Only the earlier pair and this case's .tex and PDF may be in the output folder: no .aux,
        // .log or written file such as big.txt.
        for (const auto& entry : test::listTree(output.path())) {
            const bool allowed = entry.starts_with("cv_kestrova_20240101_000000.")
                || entry == "cv_kestrova_20250101_120000.tex" || entry == "cv_kestrova_20250101_120000.pdf";
            EXPECT_TRUE(allowed) << "left in the output folder: " << entry;
        }
        // The compile's scratch folders in TMPDIR must be removed after every run, whether it
        // succeeded or failed.
        EXPECT_TRUE(test::listTree(temporary.path()).empty()) << "scratch folders left behind";
        std::filesystem::remove(output / "cv_kestrova_20250101_120000.pdf");
    }
}

TEST_F(SandboxedCompile, OnlyThePdfAndTheTexReachTheOutputFolder)
{
    const auto tex = output / "cv.tex";
    writeFile(tex, document("\\tableofcontents \\section{Experience} Text."));
    const auto result = Compile(tex, "");
    ASSERT_TRUE(result.success) << result.failureText;
    EXPECT_EQ(result.pdfPath, output / "cv.pdf");
    EXPECT_NE(pdfText(result.pdfPath).find("Visible text."), std::string::npos);
    // The table of contents forces auxiliary files, yet only the PDF and the .tex reach the output
    // folder.
    EXPECT_EQ(test::listTree(output.path()),
        (std::vector<std::string> { "cv.pdf", "cv.tex", "cv_kestrova_20240101_000000.pdf",
            "cv_kestrova_20240101_000000.tex" }));
}

TEST_F(SandboxedCompile, ASecondRunThatFailsIsNoSuccess)
{
    // The first run writes a page; the second, seeing the .aux file, stops
    // before it writes one, so the first run's PDF must not count.
    const auto tex = output / "cv.tex";
    writeFile(tex, document("\\IfFileExists{\\jobname.aux}{\\undefinedonsecondrun}{}"));
    const auto result = Compile(tex, "");
    EXPECT_FALSE(result.success);
    EXPECT_NE(result.failureText.find("Undefined control sequence"), std::string::npos) << result.failureText;
    // The PDF from the first run is removed, not left beside the failed result.
    EXPECT_FALSE(exists(output / "cv.pdf"));
}

TEST_F(SandboxedCompile, AnEarlierPdfOfTheSameNameIsNoSuccess)
{
    const auto tex = output / "cv.tex";
    // A stale PDF of the same name must be removed, not reported as the result.
    writeFile(output / "cv.pdf", "%PDF-1.5 left by an earlier attempt");
    writeFile(tex, document("\\undefinedcommand"));
    const auto result = Compile(tex, "");
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(exists(output / "cv.pdf"));
}

} // namespace
} // namespace kestrova::latex
