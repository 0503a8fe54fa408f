/*
 * Tests that checking a generated CV compares the text of its PDF with the user's data and with
 * the template. The checks warn about facts missing from the PDF, sample text of the template left
 * in, and e-mails, links or figures found in the PDF but not in the data. compiledPdf compiles a
 * body with the sample template's preamble, so the template's commands resolve. Further tests
 * cover an unreadable PDF, the text-only check and its inputs, very long data, and the normalised
 * key that comparisons use.
 */
#include "latex/verify.hpp"

#include "latex/compile.hpp"
#include "latex_test_support.hpp"

#include <gtest/gtest.h>

namespace kestrova::latex {
namespace {

using testing::TempDir;
using testing::writeFile;

// A template in the shape of the installed ones: a sample person, a heading
// that a filled CV keeps, sample sentences.
const std::string sampleTemplate = "\\documentclass{article}\n"
                                   "\\usepackage[T1]{fontenc}\n"
                                   "\\usepackage[utf8]{inputenc}\n"
                                   "\\usepackage{lmodern}\n"
                                   "\\usepackage{hyperref}\n"
                                   "\\newcommand{\\cvname}[1]{{\\Large #1}\\par}\n"
                                   "\\newcommand{\\cvsection}[1]{\\section*{#1}}\n"
                                   "\\pagestyle{empty}\n"
                                   "\\begin{document}\n"
                                   "\\cvname{L\u00e9a Marchetti}\n"
                                   "lea.marchetti@example.com \\quad +33 6 12 34 56 78\n"
                                   "\\cvsection{Professional Experience Abroad}\n"
                                   "Senior Product Designer at Atelier Nuvola, 2021 -- present.\n"
                                   "Led the redesign of a planning suite used by 4\\,000 dispatchers.\n"
                                   "\\end{document}\n";

// The identity line gives the name, e-mail, phone and link; the experience line gives the
// employer, the years and the figures 99.9 and 12,000.
const std::string userData = "IDENTITY:\n"
                             "Ada Lovelace\n"
                             "ada@example.org | +44 20 7946 0958 | github.com/ada-l\n"
                             "\n"
                             "EXPERIENCE:\n"
                             "Analyst at Babbage & Co, 2019 - 2021: translated the notes, 99.9% accuracy, 12,000 lines.\n";

// The PDF pdflatex makes of the template's preamble with the given body.
std::string compiledPdf(const TempDir& dir, std::string_view body)
{
    // Keeps everything before the document body, so bodies using the template's own commands
    // compile.
    const auto preamble = sampleTemplate.substr(0, sampleTemplate.find("\\begin{document}"));
    writeFile(dir / "cv.tex", preamble + "\\begin{document}\n" + std::string(body) + "\n\\end{document}\n");
    const auto compiled = Compile(dir / "cv.tex", "");
    // EXPECT so a compile failure shows pdflatex's text while the case still runs.
    EXPECT_TRUE(compiled.success) << compiled.failureText;
    return compiled.pdfPath;
}

TEST(VerifyGeneratedPdf, ComparesThePdfWithTheDataAndTheTemplate)
{
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        { "a faithful filling, written differently",
            "\\cvname{ADA LOVELACE}\n"
            "\\href{mailto:ada@example.org}{ada@example.org} \\quad +44 (0)20 7946 0958 \\quad https://github.com/ada-l\n"
            "\\cvsection{Professional Experience Abroad}\n"
            "Analyst at Babbage \\& Co, 2019--2021. Translated the notes with 99.9\\,\\% accu\\-racy, 12\\,000 lines.",
            {} },
        { "facts lost, the sample person left in, figures and an address invented",
            "\\cvname{L\u00e9a Marchetti}\n"
            "ada@lovelace.dev \\quad +33 6 12 34 56 78\n"
            "\\cvsection{Professional Experience Abroad}\n"
            "Analyst, 2019--2021. Translated the notes; 35\\% faster.\n"
            "Led the redesign of a planning suite used by 4\\,000 dispatchers.",
            {
                "Name not found in the PDF: Ada Lovelace",
                "E-mail not found in the PDF: ada@example.org",
                "Phone number not found in the PDF: +44 20 7946 0958",
                "Link not found in the PDF: github.com/ada-l",
                "Employer not found in the PDF: Babbage & Co",
                "Figures not found in the PDF: 99.9, 12,000",
                "Sample text of the template still in the PDF: \u201CL\u00e9a Marchetti\u201D, \u201CLed the redesign "
                "of a planning suite used by 4 000 dispatchers.\u201D",
                "E-mails or links in the PDF that are not in your data: ada@lovelace.dev",
                "Figures in the PDF that are not in your data: 35, +33 6 12 34 56 78",
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto pdf = compiledPdf(dir, c.body);
        // Whole-vector equality, so the order and wording of the warnings matter: missing facts
        // first, then sample text, then inventions; the kept heading raises none.
        EXPECT_EQ(verifyGeneratedPdf(pdf, userData, sampleTemplate), c.warnings);
    }
}

TEST(VerifyGeneratedPdf, AnUnreadablePdfIsAWarning)
{
    TempDir dir;
    writeFile(dir / "cv.pdf", "not a PDF");
    const auto warnings = verifyGeneratedPdf(dir / "cv.pdf", userData, sampleTemplate);
    ASSERT_EQ(warnings.size(), 1u);
    // An unreadable PDF gives a single warning rather than a list of missing facts.
    EXPECT_TRUE(warnings[0].starts_with("The PDF's text could not be read back for checking: ")) << warnings[0];
}

TEST(VerifyGeneratedText, TargetPositionAndInstructionsAreNotInventions)
{
    const VerificationInput input { "Ada Lovelace\nAnalyst", "Engineer for 2030 missions", "Mention https://ada.dev" };
    // Figures and links from the target position and the instructions, such as 2030 and ada.dev,
    // are not inventions; 2031 appears in no input, so it is flagged.
    EXPECT_EQ(verifyGeneratedText("Ada Lovelace Analyst Engineer 2030 ada.dev", input, ""), std::vector<std::string> {});
    EXPECT_EQ(verifyGeneratedText("Ada Lovelace Analyst 2031 ada.dev", input, ""),
        (std::vector<std::string> { "Figures in the PDF that are not in your data: 2031" }));
}

TEST(VerifyGeneratedText, HugeWordsAndLinesInTheDataAreRead)
{
    // One line of 2 MB made of two long words: the patterns never see more
    // than a bounded piece of either.
    const VerificationInput input { "Name: Ada Lovelace " + std::string(1 << 20, '7') + " " + std::string(1 << 20, 'a') + "@x.org",
        {}, {} };
    const auto warnings = verifyGeneratedText("Ada Lovelace", input, "");
    ASSERT_FALSE(warnings.empty());
    EXPECT_TRUE(warnings.back().starts_with("Figures not found in the PDF: ")) << warnings.back();
}

TEST(ComparisonKey, IgnoresCaseSpacingPunctuationAndNormalForms)
{
    struct Case {
        std::string text;
        std::string key;
    };
    // Case, spacing and punctuation drop out; a combining accent and its precomposed letter match;
    // a ligature and sharp s expand; a hyphen before a line break joins the word; a narrow
    // no-break space inside a number is removed.
    const Case cases[] = {
        { "Kettle &\nCrane-Digital", "kettlecranedigital" },
        { "E\u0301cole", "\u00e9cole" },
        { "\u00c9COLE", "\u00e9cole" },
        { "\ufb01nance", "finance" },
        { "Stra\u00dfe", "strasse" },
        { "develop-\nment", "development" },
        { "4\u202f000", "4000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(comparisonKey(c.text), c.key);
    }
}

} // namespace
} // namespace kestrova::latex
