/*
 * Tests Compile and its helpers, texStem, extractLatexError, Cleanup and compileTimeLimit, against
 * a real pdflatex. Compile rewrites the .tex in place (photo call, typography) and copies the
 * photo beside it as cv_photo_profile with a lower-case extension. It then compiles, leaving the
 * PDF beside the source but no log or auxiliary file. On failure it gives a digest of the log
 * instead. Further cases cover a missing pdflatex, a missing source, the time limit, and documents
 * that try to read or write outside their folder.
 */
#include "latex/compile.hpp"

#include "latex_test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace kestrova::latex {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::cvDocument;
using testing::exists;
using testing::readFile;
using testing::tinyPng;
using testing::writeFile;

// Only a trailing lower-case ".tex" is dropped, and only once. "cv.TEX" keeps its whole name, and
// ".tex" in a folder name is untouched.
TEST(TexStem, DropsOnlyAnExactLowerCaseSuffix)
{
    struct Case {
        std::string path;
        std::string stem;
    };
    const Case cases[] = {
        { "/out/cv.tex", "/out/cv" },
        { "/out/cv", "/out/cv" },
        { "/out/cv.TEX", "/out/cv.TEX" },
        { "/out/cv.tex.tex", "/out/cv.tex" },
        { "/out.tex/cv.txt", "/out.tex/cv.txt" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(texStem(c.path), c.stem);
    }
}

TEST(ExtractLatexError, DigestsTheLogBesideTheDocumentOrFallsBackOnTheOutput)
{
    struct Case {
        const char* name;
        // Nothing: no log file at all.
        std::optional<std::string> log;
        std::string output;
        std::string expected;
    };
    // The digest keeps the "!" error lines and their "l." lines, but not prompts or the
    // fatal-error trailer. A missing .sty adds a hint naming the commands of that package which
    // the .tex uses. With no error in the log the output is used, and 5000 bytes of it come back
    // whole.
    const Case cases[] = {
        { "errors with their lines; the document names the package's commands",
            "! LaTeX Error: File `fontawesome5.sty' not found.\n\nEnter file name: \n! Emergency stop.\n<read *> \n\n"
            "l.3 \\begin\n*** (cannot \\read from terminal in nonstop modes)\n"
            "!  ==> Fatal error occurred, no output PDF file produced!\n",
            "ignored",
            "! LaTeX Error: File `fontawesome5.sty' not found.\n! Emergency stop.\nl.3 \\begin\n"
            "Package fontawesome5 is not installed: remove \\usepackage{fontawesome5} and replace the commands of it "
            "that the document uses: \\faPhone." },
        { "no error in the log: the output's tail", "all fine\n", "pdflatex said this", "pdflatex said this" },
        { "no log, 5000 bytes of output: all of it", std::nullopt, std::string(5000, 'd'), std::string(5000, 'd') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The hint's command list is built from this file, so it names \faPhone.
        writeFile(dir / "cv.tex", "\\usepackage{fontawesome5}\n\\faPhone{} 0612\n");
        if (c.log)
            writeFile(dir / "cv.log", *c.log);
        EXPECT_EQ(extractLatexError(dir / "cv.tex", c.output), c.expected);
    }
}

TEST(Cleanup, RemovesOnlyTheAuxiliaryFiles)
{
    TempDir dir;
    // The auxiliaries of the cv stem go. Another stem's .aux, the source, the PDF, the photo copy
    // and .nav stay.
    const char* removed[] = { "cv.aux", "cv.log", "cv.out", "cv.toc", "cv.fls", "cv.fdb_latexmk", "cv.synctex.gz" };
    const char* kept[] = { "cv.tex", "cv.pdf", "cv_photo_profile.png", "cv.nav", "other.aux" };
    for (const auto* name : removed)
        writeFile(dir / name, "x");
    for (const auto* name : kept)
        writeFile(dir / name, "x");

    Cleanup(dir / "cv.tex");

    for (const auto* name : removed)
        EXPECT_FALSE(exists(dir / name)) << name;
    for (const auto* name : kept)
        EXPECT_TRUE(exists(dir / name)) << name;

    // A second clean-up finds nothing to remove and changes nothing.
    Cleanup(dir / "cv.tex");
    for (const auto* name : kept)
        EXPECT_TRUE(exists(dir / name)) << name;
}

TEST(Compile, PreparesAndCompilesUnderEveryStemRule)
{
    struct Case {
        const char* name;
        // The path given to Compile, relative to the folder.
        std::string given;
        // The file that holds the source, and the PDF expected.
        std::string source;
        std::string pdf;
    };
    // The PDF follows the stem rules of texStem: "cv.TEX" is not a .tex name, so its source is
    // cv.TEX.tex. The folder name has a space, so paths with spaces must reach pdflatex whole.
    const Case cases[] = {
        { "ordinary path", "cv.tex", "cv.tex", "cv.pdf" },
        { "path without extension", "cv", "cv.tex", "cv.pdf" },
        { "upper-case extension gets .tex appended", "cv.TEX", "cv.TEX.tex", "cv.TEX.pdf" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / ("out folder/" + c.source), cvDocument("2019\u20132021 Lead\u2026"));
        writeFile(dir / "Me.PNG", tinyPng());

        // The photo Me.PNG is copied beside the source as cv_photo_profile.png. Its call is placed
        // on a line of its own, the en dash becomes --, and the ellipsis becomes \ldots{}.
        const auto result = Compile(dir / ("out folder/" + c.given), dir / "Me.PNG");

        EXPECT_TRUE(result.success) << result.failureText;
        EXPECT_EQ(result.pdfPath, dir / ("out folder/" + c.pdf));
        EXPECT_EQ(result.failureText, "");
        EXPECT_TRUE(exists(result.pdfPath));
        const auto prepared = readFile(dir / ("out folder/" + c.source));
        EXPECT_NE(prepared.find("\n\\cvphoto{cv_photo_profile.png}\n"), std::string::npos) << prepared;
        EXPECT_NE(prepared.find("2019--2021 Lead\\ldots{}"), std::string::npos) << prepared;
        EXPECT_EQ(readFile(dir / "out folder/cv_photo_profile.png"), tinyPng());
        // pdflatex works in a scratch folder: only the PDF comes back.
        EXPECT_FALSE(exists(dir / ("out folder/" + texStem(c.source) + ".log")));
        EXPECT_FALSE(exists(dir / ("out folder/" + texStem(c.source) + ".aux")));
    }
}

TEST(Compile, FailureGivesTheLogDigestAndNoPdf)
{
    TempDir dir;
    const auto tex = dir / "cv.tex";
    // \PackageError stops the run. The failure text is the digest of that one error, and neither a
    // PDF nor a log is left beside the source.
    writeFile(tex, cvDocument("Text \\PackageError{third}{third failed}{}"));

    const auto result = Compile(tex, "");

    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.pdfPath, "");
    EXPECT_EQ(result.failureText,
        "! Package third Error: third failed.\n"
        "l.6 Text \\PackageError{third}{third failed}{}");
    EXPECT_FALSE(exists(dir / "cv.pdf"));
    EXPECT_FALSE(exists(dir / "cv.log"));
    // Without a photo the marker is gone from the prepared file.
    EXPECT_EQ(readFile(tex).find("PHOTO_PLACEHOLDER"), std::string::npos);
}

// The normal run stops at the first error; the digest still gives all of
// them, and the PDF that pdflatex makes when it does not stop is never taken.
TEST(Compile, FailureReportsEveryErrorOfTheDocument)
{
    // The body has an undefined command, an underscore, and # and & in text. Each error is given
    // with its "l." line, then a line summing up undefined commands with their lines.
    TempDir dir;
    const auto tex = dir / "cv.tex";
    writeFile(tex, cvDocument("Analyst \\faEnvelope{} ada@example.com\n\nUptime tagged by cost_center\n\nC# and R&D"));

    const auto result = Compile(tex, "");

    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.failureText,
        "! Undefined control sequence.\n"
        "l.6 Analyst \\faEnvelope\n"
        "! Missing $ inserted.\n"
        "l.8 Uptime tagged by cost_\n"
        "! Missing $ inserted.\n"
        "l.9\n"
        "! You can't use `macro parameter character #' in horizontal mode.\n"
        "l.10 C#\n"
        "! Misplaced alignment tab character &.\n"
        "l.10 C# and R&\n"
        "Undefined commands: \\faEnvelope (line 6).");
    EXPECT_FALSE(exists(dir / "cv.pdf"));
}

TEST(Compile, FailsBeforePreparingWhenPdflatexIsMissing)
{
    TempDir dir;
    TempDir emptyBin;
    // An empty PATH, no MiKTeX URL and discovery roots in an empty folder leave no pdflatex to
    // find. The source is unchanged afterwards, so the search runs before the .tex is prepared.
    const ScopedEnv path("PATH", emptyBin.path());
    const ScopedEnv url("KESTROVA_MIKTEX_URL", std::nullopt);
    DiscoveryOptions nowhere;
    nowhere.roots.home = emptyBin.path();
    nowhere.roots.texLiveRoot = emptyBin / "texlive";
    nowhere.roots.systemCandidates = {};
    const auto source = cvDocument("x \u2013 y");
    writeFile(dir / "cv.tex", source);

    const auto result = Compile(dir / "cv.tex", "", nowhere);

    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.failureText, "pdflatex not found — install MiKTeX from https://miktex.org/download");
    EXPECT_EQ(readFile(dir / "cv.tex"), source);
}

TEST(Compile, MissingTexFileIsAPhotoInjectionError)
{
    TempDir dir;
    // A missing .tex fails at the first step, reading the file to place the photo, and the message
    // carries the system's error text.
    const auto result = Compile(dir / "absent.tex", "");
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.failureText,
        "Photo injection error: reading .tex file: open " + (dir / "absent.tex") + ": No such file or directory");
}

// Processes whose working folder is the given one.
int processesWorkingIn(const std::string& folder)
{
    int count = 0;
    std::error_code error;
    // Each process's working folder is read through /proc/<pid>/cwd. Entries that are not
    // processes, or whose link cannot be read, are skipped through the error codes. Paths are
    // compared exactly, so `folder` must be the resolved path.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::error_code linkError;
        const auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", linkError);
        if (!linkError && cwd == folder)
            ++count;
    }
    return count;
}

TEST(Compile, RunThatNeverEndsIsStoppedAtTheLimit)
{
    TempDir dir;
    const ScopedEnv limit("KESTROVA_COMPILE_TIMEOUT", "3");
    // The macro expands to itself forever, so only the 3-second limit ends the run.
    writeFile(dir / "cv.tex", cvDocument("Loop \\def\\x{\\x}\\x"));

    const auto started = std::chrono::steady_clock::now();
    const auto result = Compile(dir / "cv.tex", "");
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.failureText.ends_with("\npdflatex timed out after 3 s and was stopped")) << result.failureText;
    // One run reaches the limit; a second would double the wait.
    EXPECT_GE(elapsed, std::chrono::seconds(3));
    EXPECT_LT(elapsed, std::chrono::seconds(6));
    EXPECT_FALSE(exists(dir / "cv.pdf"));
    // No process is left with the document's folder as its working folder, so the stopped pdflatex
    // did not keep running.
    EXPECT_EQ(processesWorkingIn(dir.path()), 0);
}

TEST(CompileTimeLimit, ReadsSecondsOrFallsBackOnSixty)
{
    struct Case {
        std::optional<std::string> value;
        long long seconds;
    };
    const Case cases[] = {
        { std::nullopt, 60 }, { "3", 3 }, { " 120 ", 120 }, { "0", 60 }, { "-5", 60 }, { "ten", 60 }, { "5s", 60 }, { "", 60 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        const ScopedEnv limit("KESTROVA_COMPILE_TIMEOUT", c.value);
        EXPECT_EQ(compileTimeLimit().count(), c.seconds);
    }
}

// A document written by a model may try to reach outside its folder: run a
// command, write a file elsewhere, or read one. None of it gets through.
TEST(Compile, DocumentCannotReachOutsideItsFolder)
{
    TempDir outside;
    const auto secret = outside / "secret.tex";
    writeFile(secret, "KESTROVASECRETWORD\n");
    const auto touched = outside / "touched";
    const auto written = outside / "written.tex";

    struct Case {
        const char* name;
        std::string body;
        bool compiles;
    };
    // The shell escape is not run, yet the document still compiles and prints "Done". Writing a
    // file elsewhere and reading by absolute path or through the parent folder make the compile
    // fail. In every case no file appears outside, and the secret word reaches neither the log nor
    // the failure text.
    const Case cases[] = {
        { "shell escape", "Done \\immediate\\write18{touch " + touched + "}", true },
        { "write elsewhere",
            "\\newwrite\\f\\immediate\\openout\\f=" + written + "\\immediate\\write\\f{x}\\immediate\\closeout\\f Done",
            false },
        { "read by absolute path", "Here: \\input{" + secret + "}", false },
        { "read through the parent folder", "Here: \\input{../" + std::filesystem::path(outside.path()).filename().string() + "/secret}", false },
        { "read /etc/hostname", "Here: \\input{/etc/hostname}", false },
        { "read /etc/passwd", "Here: \\input{/etc/passwd}", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / "cv.tex", cvDocument(c.body));

        const auto result = Compile(dir / "cv.tex", "");

        EXPECT_EQ(result.success, c.compiles) << result.failureText;
        EXPECT_FALSE(exists(touched));
        EXPECT_FALSE(exists(written));
        EXPECT_EQ(readFile(dir / "cv.log").find("KESTROVASECRETWORD"), std::string::npos);
        EXPECT_EQ(result.failureText.find("KESTROVASECRETWORD"), std::string::npos);
        if (result.success) {
            const auto text = dir / "cv.txt";
            // Needs pdftotext on the PATH. The extracted text shows that the body after the
            // blocked command was still typeset.
            ASSERT_EQ(std::system(("pdftotext '" + result.pdfPath + "' '" + text + "'").c_str()), 0);
            EXPECT_NE(readFile(text).find("Done"), std::string::npos);
        }
    }
}

} // namespace
} // namespace kestrova::latex
