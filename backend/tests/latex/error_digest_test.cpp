/*
 * Checks digestLatexLog, which turns a pdflatex log into a short digest: each error with the line
 * that shows where it struck, repeats dropped, a cap after twenty errors, and a summary of
 * undefined commands or missing packages drawn from the document's text. Fixture logs and their
 * .tex files are read from the source tree, while other cases build small logs inline. When the
 * log holds no error, the digest falls back on the tail of the process output. The last test
 * checks packageCommandsUsed and missingPackages, which pick commands and package names out of a
 * document and a log.
 */
#include "latex/error_digest.hpp"

#include "latex_test_support.hpp"

#include <gtest/gtest.h>

namespace kestrova::latex {
namespace {

// Logs of real pdflatex runs over the .tex files beside them (in nonstop mode,
// without stopping at the first error, as the diagnostic pass runs).
std::string fixture(const std::string& name)
{
    // KESTROVA_SOURCE_DIR is a string macro for the source tree, so the fixtures are found
    // whatever the working directory is.
    return testing::readFile(std::string(KESTROVA_SOURCE_DIR) + "/backend/tests/latex/fixtures/" + name);
}

TEST(DigestLatexLog, GivesEveryErrorWithItsSourceLine)
{
    struct Case {
        const char* name;
        std::string log;
        std::string document;
        std::string expected;
    };
    // Each expected digest ends with a summary line when the document names the culprits: a
    // missing .sty gives a note naming the package's commands the document uses, and otherwise a
    // list of each distinct undefined command with the first line it was met on; the case with no
    // document gets no summary.
    const Case cases[] = {
        { "missing package: the reason of the stop and the package's commands the document uses",
            fixture("missing_package.log"), fixture("missing_package.tex"),
            "! LaTeX Error: File `fontawesome5.sty' not found.\n"
            "! Emergency stop.\n"
            "l.3 \\begin\n"
            "Package fontawesome5 is not installed: remove \\usepackage{fontawesome5} and replace the commands of it "
            "that the document uses: \\faEnvelope." },
        { "several errors, each with the line that names the culprit, and the job's abort reason",
            fixture("several_errors.log"), fixture("several_errors.tex"),
            "! Undefined control sequence.\n"
            "l.3 Hello \\faEnvelope\n"
            "! Undefined control sequence.\n"
            "l.3 Hello \\faEnvelope{} ada@example.com \\faPhone\n"
            "! Missing $ inserted.\n"
            "l.4 Tagged by cost_\n"
            "! You can't use `macro parameter character #' in math mode.\n"
            "l.4 Tagged by cost_center and C#\n"
            "! Misplaced alignment tab character &.\n"
            "l.4 Tagged by cost_center and C# and R&\n"
            "! File ended while scanning use of \\textbf .\n"
            "Runaway argument?\n"
            "{unclosed \\end {document}\n"
            "! Emergency stop.\n"
            "*** (job aborted, no legal \\end found)\n"
            "Undefined commands: \\faEnvelope (line 3), \\faPhone (line 3)." },
        { "LaTeX errors with their help text left out", fixture("undefined_environment.log"), "",
            "! LaTeX Error: Environment cvitemz undefined.\n"
            "l.6 \\begin{cvitemz}\n"
            "! LaTeX Error: \\begin{document} ended by \\end{cvitemz}.\n"
            "l.8 \\end{cvitemz}" },
        { "a message over two lines, and a culprit inside a macro's argument", fixture("unicode_and_macro.log"),
            fixture("unicode_and_macro.tex"),
            "! LaTeX Error: Unicode character \U0001F680 (U+1F680) not set up for use with LaTeX.\n"
            "l.6 Rocket \U0001F680\n"
            "! Undefined control sequence.\n"
            "<argument> \\faPhone\n"
            "l.7 \\cvcontact{\\faPhone}{0612}\n"
            "Undefined commands: \\faPhone (line 7)." },
        { "the same error met again is given once",
            "! Undefined control sequence.\nl.4 \\foo\n\n! Undefined control sequence.\nl.4 \\foo\n"
            "! Undefined control sequence.\nl.9 \\foo\n",
            "\\foo",
            "! Undefined control sequence.\nl.4 \\foo\n! Undefined control sequence.\nl.9 \\foo\n"
            "Undefined commands: \\foo (line 4)." },
        { "a culprit without a source line: no line number",
            "! Undefined control sequence.\n<recently read> \\foo \n\n", "",
            "! Undefined control sequence.\n<recently read> \\foo\nUndefined commands: \\foo." },
        { "carriage returns and the fatal summary line are dropped",
            "! Missing $ inserted.\r\n<inserted text> \r\n                $\r\nl.2 a_\r\n"
            "!  ==> Fatal error occurred, no output PDF file produced!\r\n",
            "", "! Missing $ inserted.\nl.2 a_" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the process output, used only when the log has no errors, so its
        // text does not matter in these cases.
        EXPECT_EQ(digestLatexLog(c.log, "ignored output", c.document), c.expected);
    }
}

TEST(DigestLatexLog, ManyErrorsAreCutAfterTwenty)
{
    std::string log;
    // Twenty-three errors on lines l.1 to l.23; the digest must keep the first twenty and count
    // the other three as more errors, with nothing from l.21 on.
    for (int line = 1; line <= 23; ++line)
        log += "! Misplaced alignment tab character &.\nl." + std::to_string(line) + " R&\n";
    const auto digest = digestLatexLog(log, "", "");
    EXPECT_NE(digest.find("l.20 R&\n... and 3 more errors"), std::string::npos) << digest;
    EXPECT_EQ(digest.find("l.21"), std::string::npos);
}

TEST(DigestLatexLog, WithoutErrorsFallsBackOnTheOutputTail)
{
    // With 1000 characters of output only the last 800 are kept, preceded by three dots; output of
    // exactly 800 comes back unchanged, and an empty log with empty output gives an empty digest.
    const std::string output1000 = std::string(200, 'a') + std::string(800, 'b');
    EXPECT_EQ(digestLatexLog("all fine\n", output1000), "..." + std::string(800, 'b'));
    EXPECT_EQ(digestLatexLog("all fine\n", std::string(800, 'c')), std::string(800, 'c'));
    EXPECT_EQ(digestLatexLog("", ""), "");
}

TEST(PackageCommandsUsed, IconPrefixesAndReportedUndefinedCommands)
{
    // Mixes fa and ai prefixed commands, a \fancy that only starts like \fa, a second \faPhone,
    // and \myIcon, which also appears in an error's culprit line.
    const std::string document = "\\faPhone{} 06 \\faEnvelope\\ ada@x.org \\fancy \\faPhone \\aiOrcid \\myIcon";
    const std::vector<LatexError> errors {
        { "! Undefined control sequence.", {}, "l.3 Call \\myIcon" },
        { "! Undefined control sequence.", {}, "l.4 Call \\notInTheDocument" },
    };
    struct Case {
        const char* package;
        std::vector<std::string> commands;
    };
    // The lists keep the document's order and hold each command once; \fancy is left out, \myIcon
    // counts for every package because an error reports it and the document holds it, and
    // \notInTheDocument is never listed because the text lacks it.
    const Case cases[] = {
        { "fontawesome5", { "\\faPhone", "\\faEnvelope", "\\myIcon" } },
        { "academicons", { "\\aiOrcid", "\\myIcon" } },
        { "somethingelse", { "\\myIcon" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        EXPECT_EQ(packageCommandsUsed(c.package, document, errors), c.commands);
    }
    // Only .sty files are counted as packages and a file reported twice is named once, so the
    // answer is just a.
    EXPECT_EQ(missingPackages("! LaTeX Error: File `a.sty' not found.\n! LaTeX Error: File `b.cls' not found.\n"
                              "! LaTeX Error: File `a.sty' not found.\n"),
        (std::vector<std::string> { "a" }));
}

} // namespace
} // namespace kestrova::latex
