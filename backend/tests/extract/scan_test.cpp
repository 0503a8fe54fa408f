#include "extract/extract.hpp"

#include "scan_builder.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kestrova;
using kestrova::test::TempFolder;

namespace {

// A one-page CV as people make them, contact details at the top.
constexpr std::string_view cvSource = R"(\documentclass[11pt]{article}
\usepackage[T1]{fontenc}
\usepackage[utf8]{inputenc}
\usepackage[margin=2cm]{geometry}
\pagestyle{empty}
\begin{document}
{\LARGE\bfseries Jean Dupont}\par\medskip
jean.dupont@example.org \quad +33 6 12 34 56 78 \quad Toulouse\par\bigskip
{\large\bfseries Experience}\par\medskip
\textbf{Airbus} --- Software engineer, flight control systems, 2019--2024.\par
\textbf{Thales} --- Embedded developer, radar signal processing, 2015--2019.\par\bigskip
{\large\bfseries Education}\par\medskip
Engineering degree, computer science, 2015.\par
\end{document}
)";

struct Reading {
    Result<extract::ExtractedText> result;
    std::vector<std::pair<int, int>> progress;
};

Reading readScan(const std::string& path)
{
    Reading reading { fail("not read"), {} };
    extract::ScanOptions options;
    options.progress = [&reading](int page, int pages) { reading.progress.emplace_back(page, pages); };
    reading.result = extract::ExtractDocument(path, options);
    return reading;
}

} // namespace

// A scanned CV, a page of pictures only, comes in with its name, contact
// details and employers.
TEST(ExtractScannedPDF, ReadsAScannedCV)
{
    TempFolder folder;
    const std::string pdf = test::compileLatex(folder.path(), "cv", cvSource);
    const std::string scan = test::scanOf(pdf, 200);

    const Reading reading = readScan(scan);
    ASSERT_TRUE(reading.result) << reading.result.error().text;
    EXPECT_TRUE(reading.result->readFromScan);
    for (const char* expected : { "Jean Dupont", "jean.dupont@example.org", "+33 6 12 34 56 78", "Airbus", "Thales" })
        EXPECT_NE(reading.result->text.find(expected), std::string::npos) << expected << " not in:\n" << reading.result->text;
    EXPECT_EQ(reading.progress, (std::vector<std::pair<int, int>> { { 1, 1 } }));

    // ExtractText reads it the same way.
    const auto text = extract::ExtractText(scan);
    ASSERT_TRUE(text) << text.error().text;
    EXPECT_EQ(*text, reading.result->text);
}

// Only pages without text are read as scans, in their place among the others;
// a document of text pages is no scan.
TEST(ExtractScannedPDF, ReadsOnlyThePagesWithoutText)
{
    TempFolder folder;
    const std::string scanned = test::scanOf(test::compileLatex(folder.path(), "cv", cvSource), 200);
    const std::string text = test::compileLatex(folder.path(), "letter",
        R"(\documentclass{article}\pagestyle{empty}\begin{document}Cover letter of the candidate.\end{document})");
    const std::string mixed = folder.file("mixed.pdf");
    ASSERT_EQ(std::system(("qpdf --empty --pages '" + text + "' '" + scanned + "' '" + text + "' -- '" + mixed + "'").c_str()), 0);

    const Reading reading = readScan(mixed);
    ASSERT_TRUE(reading.result) << reading.result.error().text;
    EXPECT_TRUE(reading.result->readFromScan);
    const std::string& result = reading.result->text;
    EXPECT_TRUE(result.starts_with("Cover letter of the candidate.\n")) << result;
    EXPECT_TRUE(result.ends_with("\nCover letter of the candidate.")) << result;
    EXPECT_NE(result.find("jean.dupont@example.org"), std::string::npos) << result;
    EXPECT_EQ(reading.progress, (std::vector<std::pair<int, int>> { { 1, 1 } }));

    const Reading plain = readScan(text);
    ASSERT_TRUE(plain.result) << plain.result.error().text;
    EXPECT_FALSE(plain.result->readFromScan);
    EXPECT_TRUE(plain.progress.empty());
}

// At most 20 scanned pages are read; the progress counts them.
TEST(ExtractScannedPDF, ReadsAtMostTwentyScannedPages)
{
    TempFolder folder;
    std::string pages;
    for (int page = 1; page <= 22; ++page)
        pages += "Page " + std::to_string(page) + "\\newpage\n";
    const std::string pdf = test::compileLatex(folder.path(), "pages",
        R"(\documentclass{article}\usepackage[paperwidth=6cm,paperheight=3cm,margin=0.5cm]{geometry}\pagestyle{empty}\begin{document})" + pages
            + R"(\end{document})");
    const Reading reading = readScan(test::scanOf(pdf, 150));
    ASSERT_TRUE(reading.result) << reading.result.error().text;
    std::vector<std::pair<int, int>> expected;
    for (int page = 1; page <= 20; ++page)
        expected.emplace_back(page, 20);
    EXPECT_EQ(reading.progress, expected);
    EXPECT_NE(reading.result->text.find("Page 20"), std::string::npos) << reading.result->text;
    EXPECT_EQ(reading.result->text.find("Page 21"), std::string::npos) << reading.result->text;
}

// A page with neither text nor pictures is still no text at all.
TEST(ExtractScannedPDF, ABlankPDFStillHasNoText)
{
    TempFolder folder;
    const std::string blank = test::compileLatex(folder.path(), "blank",
        R"(\documentclass{article}\pagestyle{empty}\begin{document}\null\end{document})");
    const Reading reading = readScan(blank);
    ASSERT_FALSE(reading.result) << reading.result->text;
    EXPECT_EQ(reading.result.error().text, "PDF contains no extractable text (scanned PDF?)");
    EXPECT_TRUE(reading.progress.empty());
}

// Recognition stops at a page's time limit: the page that ReadsAScannedCV
// reads whole gives nothing when cut short at once, and the document the usual error.
TEST(ExtractScannedPDF, StopsAtThePageTimeLimit)
{
    TempFolder folder;
    const std::string scan = test::scanOf(test::compileLatex(folder.path(), "cv", cvSource), 200);
    extract::ScanOptions options;
    options.pageTimeLimit = std::chrono::milliseconds(1);
    const auto result = extract::ExtractDocument(scan, options);
    ASSERT_FALSE(result) << result->text;
    EXPECT_EQ(result.error().text, "PDF contains no extractable text (scanned PDF?)");
}
