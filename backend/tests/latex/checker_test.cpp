/*
 * Tests checkDocument, which takes a generated LaTeX source and a CheckContext and returns the
 * corrected source. The CheckContext holds the template text, the photo file name, and predicates
 * for installed packages and font encodings. The result also carries notices, dropped characters,
 * missing packages, short macro calls and a photo outcome. Each step is also tested through its
 * own function: special-character escaping, font coverage, package removal, macro arity and photo
 * placement. Most cases put a body into miniTemplate's BODY line, so the preamble and line numbers
 * stay fixed. The last test runs every template of the source tree, both empty and with a careful
 * filling, and requires each back unchanged.
 */
#include "latex/checker.hpp"

#include "core/file_io.hpp"
#include "core/text.hpp"
#include "latex/check_steps/font_coverage.hpp"
#include "latex/check_steps/template_macros.hpp"
#include "latex/installed_packages.hpp"
#include "latex/prepare.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace kestrova::latex {
namespace {

// A template in the shape of the real ones: macros that take text, one that
// passes its argument on as an address, an environment that wraps a table,
// and the photo marker inside a minipage.
const std::string miniTemplate = R"(\documentclass{article}
\usepackage[T1]{fontenc}
\usepackage{graphicx}
\usepackage[hidelinks]{hyperref}
\newcommand{\cvphoto}[1]{\includegraphics[width=2cm]{#1}}
\newcommand{\cventry}[4]{\textbf{#1}, #2 (#3) #4\par}
\newcommand{\cvlink}[1]{\href{#1}{#1}}
\newenvironment{cvskills}{\begin{tabular}{ll}}{\end{tabular}}
\begin{document}
\begin{minipage}{0.6\linewidth}
Sample Person
\end{minipage}\hfill
\begin{minipage}{3cm}
%% PHOTO_PLACEHOLDER
\end{minipage}
BODY
\end{document}
)";

std::string withBody(std::string_view body)
{
    return replaceAll(miniTemplate, "BODY", body);
}

CheckContext contextFor(std::string photo = {})
{
    // Every package but these three icon packages counts as installed, so the package cases remove
    // exactly those. The encoding predicate is left at its default.
    return CheckContext { miniTemplate, std::move(photo), [](std::string_view name) {
                             return name != "fontawesome5" && name != "academicons" && name != "moderncvicons";
                         } };
}

// A special character is escaped in running text and text arguments. It is left alone in math,
// comments, table rows (also inside template environments that wrap a tabular), verbatim,
// definitions, file names and addresses. The exception is % and # of an address that reaches \href
// through a template macro or sits inside another command's argument; those are escaped, while
// underscores in addresses stay.
TEST(CheckSpecialCharacters, EscapesTextOnlyWhereItCannotBeMarkup)
{
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        { "percent after a number", "99.9% uptime", "99.9\\% uptime" },
        { "percent after a number and a space", "30 % less", "30 \\% less" },
        { "percent of a URL escape", "see a%20b", "see a\\%20b" },
        { "escaped percent", "already 50\\% done", "already 50\\% done" },
        { "comment", "text % a note with 99% and C# and a_b", "text % a note with 99% and C# and a_b" },
        { "comment after a length", "\\vspace{2pt}% glue", "\\vspace{2pt}% glue" },
        { "hash in words", "C# and #anchor", "C\\# and \\#anchor" },
        { "ampersand in words", "R&D at AT&T", "R\\&D at AT\\&T" },
        { "ampersand in a table row", "\\begin{tabular}{ll} a & b \\\\ \\end{tabular}", "\\begin{tabular}{ll} a & b \\\\ \\end{tabular}" },
        { "ampersand in an environment that wraps a table", "\\begin{cvskills} Go & Rust \\\\ \\end{cvskills}",
            "\\begin{cvskills} Go & Rust \\\\ \\end{cvskills}" },
        { "ampersand inside a cell's argument", "\\begin{tabular}{ll} \\textbf{R&D} & b \\\\ \\end{tabular}",
            "\\begin{tabular}{ll} \\textbf{R\\&D} & b \\\\ \\end{tabular}" },
        { "underscore in an identifier", "tagged by cost_center", "tagged by cost\\_center" },
        { "formulas", "$x_1 + y^2$ and \\(a_b\\) and $$n_2$$", "$x_1 + y^2$ and \\(a_b\\) and $$n_2$$" },
        { "money signs", "raised $5M and $3M", "raised \\$5M and \\$3M" },
        { "lone money sign", "salary US$ 40k", "salary US\\$ 40k" },
        { "money signs in two arguments", "\\cventry{a}{$120k}{b}{up to 5$}", "\\cventry{a}{\\$120k}{b}{up to 5\\$}" },
        { "symbol formula", "$\\sim$10 years", "$\\sim$10 years" },
        { "addresses", "\\url{https://x.org/a_b%20c#d}", "\\url{https://x.org/a_b%20c#d}" },
        { "link text is text", "\\href{https://x.org/a_b#d}{my_site}", "\\href{https://x.org/a_b#d}{my\\_site}" },
        { "template macro taking an address", "\\cvlink{https://x.org/a_b}", "\\cvlink{https://x.org/a_b}" },
        { "address handed on by a template macro", "\\cvlink{https://x.org/a%20b#c}", "\\cvlink{https://x.org/a\\%20b\\#c}" },
        { "address inside an argument", "\\textbf{\\href{https://x.org/a%20b#c}{x.org}}", "\\textbf{\\href{https://x.org/a\\%20b\\#c}{x.org}}" },
        { "escaped address inside an argument", "\\textbf{\\url{https://x.org/\\#c}}", "\\textbf{\\url{https://x.org/\\#c}}" },
        { "bare address", "see https://x.org/a_b#top", "see https://x.org/a\\_b\\#top" },
        { "tilde before a slash", "~/dotfiles and Fig.~1", "\\textasciitilde{}/dotfiles and Fig.~1" },
        { "definition in the body", "\\newcommand{\\two}[2]{#1 & #2_x}\\two{a}{b}", "\\newcommand{\\two}[2]{#1 & #2_x}\\two{a}{b}" },
        { "file name", "\\includegraphics[width=1cm]{my_logo.png}", "\\includegraphics[width=1cm]{my_logo.png}" },
        { "verbatim", "\\verb|a_b#c| and \\begin{verbatim}\nx_y & z\n\\end{verbatim}", "\\verb|a_b#c| and \\begin{verbatim}\nx_y & z\n\\end{verbatim}" },
        { "escaped characters", "\\& \\# \\_ \\$ \\%", "\\& \\# \\_ \\$ \\%" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = checkDocument(withBody(c.body), contextFor());
        EXPECT_EQ(result.source, withBody(c.expected));
        // Ties changes to notices: an unchanged body must give no notice, and a changed one at
        // least one.
        EXPECT_EQ(result.notices.empty(), c.body == c.expected);
    }
}

TEST(CheckSpecialCharacters, PreambleIsLeftAlone)
{
    // Puts a % inside a \newcommand and an underscore in a \def name into the preamble. Both must
    // survive, since only the body is checked.
    const auto source = replaceAll(withBody("x"), "\\begin{document}", "\\newcommand{\\pct}{50%}\n\\def\\a_b{x}\n\\begin{document}");
    EXPECT_EQ(checkDocument(source, contextFor()).source, source);
}

// With T1 alone, characters that have a LaTeX command get it (special spaces, minus, arrows, Greek
// as math) and Latin letters stay. Emoji and pictographs are dropped and listed in dropped,
// Cyrillic letters are dropped one by one, and Vietnamese letters lose their accents and are
// listed in unaccented. With T2A, LGR and T5 declared, those scripts stay. A combining mark
// becomes an accent command on the letter before it; a lone mark is dropped.
TEST(CheckFontCoverage, ReplacesOrDropsWhatTheEncodingsCannotPrint)
{
    const std::vector<std::string> latin { "T1" };
    const std::vector<std::string> all { "T2A", "LGR", "T5", "T1" };
    struct Case {
        const char* name;
        std::vector<std::string> encodings;
        std::string text;
        std::string expected;
        std::vector<std::string> dropped;
        std::vector<std::string> unaccented;
    };
    const Case cases[] = {
        { "special spaces", latin, "10\u202F000 and a\u00A0b, x\u2009y", "10~000 and a~b, x\\,y", {}, {} },
        { "dashes and quotes", latin, "2019\u20102020, \u2212 5, \u2032", "2019-2020, \\ensuremath{-} 5, '", {}, {} },
        { "printable typography stays", latin, "\u2013 \u2014 \u201Cq\u201D \u2026 \u20AC", "\u2013 \u2014 \u201Cq\u201D \u2026 \u20AC", {}, {} },
        { "arrows", latin, "A \u2192 B \u21D2 C", "A \\ensuremath{\\rightarrow} B \\ensuremath{\\Rightarrow} C", {}, {} },
        { "Latin letters stay", latin, "Tom\u00E1\u0161 \u00C5berg \u0141\u00F3d\u017A", "Tom\u00E1\u0161 \u00C5berg \u0141\u00F3d\u017A", {}, {} },
        { "emoji and pictographs go", latin, "Go \U0001F680 fast \u2713!", "Go  fast !", { "\U0001F680", "\u2713" }, {} },
        { "emoji with a variation selector", latin, "\u2764\uFE0F x", " x", { "\u2764" }, {} },
        { "Greek without its encoding", latin, "\u03BCs \u03AD", "\\ensuremath{\\mu}s \\ensuremath{\\epsilon}", {}, {} },
        { "Greek with its encoding", all, "\u0395\u03BB\u03AD\u03BD\u03B7", "\u0395\u03BB\u03AD\u03BD\u03B7", {}, {} },
        { "Cyrillic without its encoding", latin, "\u0418\u0432\u0430\u043D", "", { "\u0418", "\u0432", "\u0430", "\u043D" }, {} },
        { "Cyrillic with its encoding", all, "\u0418\u0432\u0430\u043D", "\u0418\u0432\u0430\u043D", {}, {} },
        { "Vietnamese without its encoding", latin, "Nguy\u1EC5n \u01AF", "Nguyen U", {}, { "\u1EC5", "\u01AF" } },
        { "Vietnamese with its encoding", all, "Nguy\u1EC5n", "Nguy\u1EC5n", {}, {} },
        { "letters with combining marks", latin, "Jose\u0301 Zoe\u0308 c\u0327a \u0301", "Jos\\'{e} Zo\\\"{e} \\c{c}a ", { "\u0301" }, {} },
        { "comments are left alone", latin, "% \U0001F680\nx", "% \U0001F680\nx", {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fix = mapUnprintableCharacters(c.text, c.encodings);
        EXPECT_EQ(fix.text, c.expected);
        EXPECT_EQ(fix.dropped, c.dropped);
        EXPECT_EQ(fix.unaccented, c.unaccented);
    }
}

TEST(CheckFontCoverage, EncodingsComeFromTheDocumentElseTheTemplate)
{
    EXPECT_EQ(declaredFontEncodings("\\usepackage[T2A, LGR,T5,T1]{fontenc}\n% \\usepackage[X2]{fontenc}"),
        (std::vector<std::string> { "T2A", "LGR", "T5", "T1" }));
    const auto cyrillicTemplate = std::regex_replace(miniTemplate, std::regex("\\[T1\\]"), "[T2A,T1]");
    const auto document = withBody("\u0418\u0432\u0430\u043D \U0001F680");
    // Removes every line that mentions fontenc, so the document declares no encoding and the
    // template's T2A,T1 applies.
    const auto withoutFontenc = std::regex_replace(document, std::regex(".*fontenc.*\n"), "");

    const auto fromTemplate = checkDocument(withoutFontenc, CheckContext { cyrillicTemplate, {}, {} });
    // With the template's T2A the Cyrillic word stays, and only the emoji is dropped and named in
    // the single notice.
    EXPECT_NE(fromTemplate.source.find("\u0418\u0432\u0430\u043D "), std::string::npos);
    EXPECT_EQ(fromTemplate.droppedCharacters, (std::vector<std::string> { "\U0001F680" }));
    EXPECT_EQ(fromTemplate.notices, (std::vector<std::string> { "Characters the template's fonts cannot print were left out: \U0001F680." }));

    const auto fromDocument = checkDocument(document, CheckContext { cyrillicTemplate, {}, {} });
    // 5 is the four Cyrillic letters plus the emoji. The document's own [T1] wins over the
    // template's [T2A,T1], so Cyrillic is not printable.
    EXPECT_EQ(fromDocument.droppedCharacters.size(), 5u);
}

TEST(CheckFontCoverage, EncodingsTheTeXLacksAreTakenOut)
{
    // Only T1 and LGR count as installed, so T2A is removed from the option list before coverage
    // is judged. The Cyrillic letters it alone printed are then dropped, while Greek stays through
    // LGR. The encoding notice comes before the characters notice.
    const auto installed = [](std::string_view encoding) { return encoding == "T1" || encoding == "LGR"; };
    const auto document = replaceAll(withBody("\u0418\u0432\u0430\u043D \u0395\u03BB\u03AD\u03BD\u03B7"), "[T1]{fontenc}", "[T2A, LGR,T1]{fontenc}");

    const auto result = checkDocument(document, CheckContext { miniTemplate, {}, {}, installed });

    EXPECT_EQ(result.source, replaceAll(withBody(" \u0395\u03BB\u03AD\u03BD\u03B7"), "[T1]{fontenc}", "[LGR,T1]{fontenc}"));
    EXPECT_EQ(result.notices,
        (std::vector<std::string> { "The font encoding T2A is not installed: it was removed, with the letters only it prints.",
            "Characters the template's fonts cannot print were left out: \u0418 \u0432 \u0430 \u043D." }));
    // When every declared encoding is missing, the option list becomes T1 rather than empty.
    const auto none = removeMissingEncodings("\\usepackage[T2A]{fontenc}", installed);
    EXPECT_EQ(none.text, "\\usepackage[T1]{fontenc}");
    EXPECT_EQ(none.removed, (std::vector<std::string> { "T2A" }));
    // These calls run kpsewhich, so the test needs a TeX installation that has T1 and lacks X9Z.
    EXPECT_TRUE(isFontEncodingInstalled("T1", "kpsewhich"));
    EXPECT_FALSE(isFontEncodingInstalled("X9Z", "kpsewhich"));
}

TEST(CheckPackages, MissingPackageGoesWithItsCommands)
{
    struct Case {
        const char* name;
        std::string preamble;
        std::string body;
        std::string expectedPreamble;
        std::string expectedBody;
        std::vector<std::string> missing;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        { "icon package on its own line", "\\usepackage{fontawesome5} % icons\n", "\\faEnvelope\\ ada@x.org \\faIcon[regular]{user} Ada \\faPhone{} 123",
            "", "\\ ada@x.org  Ada  123", { "fontawesome5" },
            { "The LaTeX package fontawesome5 is not installed: it was removed, with its commands \\faIcon, \\faEnvelope, \\faPhone." } },
        { "one name of a list", "\\usepackage{xcolor,academicons}\n", "\\aiOrcid\\ 0000", "\\usepackage{xcolor}\n", "\\ 0000",
            { "academicons" }, { "The LaTeX package academicons is not installed: it was removed, with its commands \\aiOrcid." } },
        { "package whose commands are unknown", "\\RequirePackage[x]{moderncvicons}[2020/01/01]\n", "Ada", "", "Ada",
            { "moderncvicons" }, { "The LaTeX package moderncvicons is not installed: it was removed." } },
        { "installed packages stay", "\\usepackage{xcolor}\n", "Ada", "\\usepackage{xcolor}\n", "Ada", {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto addPreamble = [](std::string_view preamble, std::string_view body) {
            // Inserts the preamble lines just before \newcommand{\cvphoto}, inside the template's
            // preamble.
            return replaceAll(withBody(body), "\\newcommand{\\cvphoto}", std::string(preamble) + "\\newcommand{\\cvphoto}");
        };
        const auto result = checkDocument(addPreamble(c.preamble, c.body), contextFor());
        EXPECT_EQ(result.source, addPreamble(c.expectedPreamble, c.expectedBody));
        EXPECT_EQ(result.missingPackages, c.missing);
        EXPECT_EQ(result.notices, c.notices);
    }
}

TEST(CheckPackages, InstalledPackagesAreAskedOfTheTeXInstallation)
{
    EXPECT_TRUE(isPackageInstalled("hyperref", "kpsewhich"));
    EXPECT_FALSE(isPackageInstalled("kestrova-no-such-package", "kpsewhich"));
    // A name that starts with dashes counts as not installed.
    EXPECT_FALSE(isPackageInstalled("--help", "kpsewhich"));
    // Without kpsewhich nothing is removed on a guess.
    EXPECT_TRUE(isPackageInstalled("kestrova-no-such-package", "/nonexistent/kpsewhich"));
}

TEST(CheckMacroArity, ReportsCallsShortOfArguments)
{
    const auto result = checkDocument(withBody("\\cventry{Role}{Org}{Lyon}\n{2020}\n\\cventry{Role}{Org}{2021}\n\\item next"), contextFor());
    ASSERT_EQ(result.shortCalls.size(), 1u);
    EXPECT_EQ(result.shortCalls[0].macro, "\\cventry");
    EXPECT_EQ(result.shortCalls[0].required, 4);
    EXPECT_EQ(result.shortCalls[0].given, 3);
    EXPECT_EQ(result.shortCalls[0].line, 18u);
    EXPECT_EQ(result.notices, (std::vector<std::string> { "\\cventry on line 18 has 3 of its 4 arguments." }));

    // \a has three arguments, one of them optional with default x, so 2 are required. \b is
    // defined with \renewcommand* and no braces around its name; it is listed last, after both
    // \newcommand definitions. Its second argument goes to \href's address, which is recorded as
    // literal argument 2.
    const auto macros = definedMacros("\\newcommand{\\a}[3][x]{#1#2#3}\\renewcommand*\\b[2]{\\href{#2}{#1}}\\newcommand{\\c}{c}");
    ASSERT_EQ(macros.size(), 3u);
    EXPECT_EQ(macros[0].requiredArguments, 2);
    EXPECT_EQ(macros[2].name, "b");
    EXPECT_EQ(macros[2].literalArguments, (std::vector<int> { 2 }));
}

TEST(CheckPhoto, TheDocumentCallsThePhotoOnceWithItsCopy)
{
    const std::string call = "\\cvphoto{cv_photo_profile.jpg}";
    const auto withoutMarker = std::regex_replace(withBody("Ada"), std::regex("%% PHOTO_PLACEHOLDER\n"), "");
    struct Case {
        const char* name;
        std::string source;
        std::string photo;
        std::string expected;
        PhotoOutcome outcome;
    };
    // The marker becomes a \cvphoto call on the copy's name. Any \cvphoto call written by the
    // model is removed when no photo is wanted, or replaced by that call with its optional
    // argument dropped. Without a marker, the call goes right after the opening line of the
    // minipage that held the marker in the template. If that opening line changed, it goes before
    // the \end{minipage} followed by the text. If neither anchor is found, the source stays and
    // the outcome is NotPlaced.
    const Case cases[] = {
        { "marker kept", withBody("Ada"), "cv_photo_profile.jpg", replaceAll(withBody("Ada"), photoMarker, call), PhotoOutcome::Placed },
        { "no photo wanted", withBody("Ada"), "", withBody("Ada"), PhotoOutcome::NotWanted },
        { "no photo wanted but a call of the model", withBody("\\cvphoto{photo.jpg}\nAda"), "", withBody("Ada"), PhotoOutcome::NotWanted },
        { "model's call with another name", replaceAll(withoutMarker, "Ada", "\\cvphoto[x]{photo.jpg} Ada"), "cv_photo_profile.jpg",
            replaceAll(withoutMarker, "Ada", call + " Ada"), PhotoOutcome::Placed },
        { "marker and a call of the model", replaceAll(withBody("Ada"), "Ada", "\\cvphoto{me.png}\nAda"), "cv_photo_profile.jpg",
            replaceAll(withBody("Ada"), photoMarker, call), PhotoOutcome::Placed },
        { "marker dropped", withoutMarker, "cv_photo_profile.jpg",
            replaceAll(withoutMarker, "\\begin{minipage}{3cm}\n", "\\begin{minipage}{3cm}\n" + call + "\n"), PhotoOutcome::Placed },
        { "marker dropped and the line before changed", replaceAll(withoutMarker, "{3cm}", "{3.2cm}"), "cv_photo_profile.jpg",
            replaceAll(replaceAll(withoutMarker, "{3cm}", "{3.2cm}"), "\\end{minipage}\nAda", call + "\n\\end{minipage}\nAda"),
            PhotoOutcome::Placed },
        { "no trace of the place", replaceAll(replaceAll(withoutMarker, "{3cm}", "{3.2cm}"), "\\end{minipage}\nAda", "\\end{minipage}\\par\nAda"),
            "cv_photo_profile.jpg", replaceAll(replaceAll(withoutMarker, "{3cm}", "{3.2cm}"), "\\end{minipage}\nAda", "\\end{minipage}\\par\nAda"),
            PhotoOutcome::NotPlaced },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = checkDocument(c.source, contextFor(c.photo));
        EXPECT_EQ(result.source, c.expected);
        EXPECT_EQ(result.photo, c.outcome);
    }

    const auto noPhotoTemplate = replaceAll(miniTemplate, "%% PHOTO_PLACEHOLDER\n", "");
    // The template itself is the source, and it has no marker: a photo is asked for but the
    // outcome is TemplateHasNoPhoto, with a notice and the source unchanged.
    const auto result = checkDocument(noPhotoTemplate, CheckContext { noPhotoTemplate, "cv_photo_profile.jpg", {} });
    EXPECT_EQ(result.photo, PhotoOutcome::TemplateHasNoPhoto);
    EXPECT_EQ(result.source, noPhotoTemplate);
    EXPECT_EQ(result.notices, (std::vector<std::string> { "The template has no place for a photo: the CV is made without it." }));
}

// Correct content of every kind the checker looks at, written as a careful
// author would; it has to pass untouched.
std::string correctFilling(std::string_view templateText)
{
    // Every character the checker would escape is already escaped here outside math and addresses;
    // addresses keep raw % and # where they stand bare. Letters are Latin or written as accent
    // commands. The comment line holds unescaped characters and an emoji, which a comment must
    // protect.
    std::string filling = R"(
\par Reduced costs by 30\,\% (from \$5M to \$3.5M) at R\&D Lab \#2; C\# and C++; cost\_center; 99.9\% uptime.
\url{https://example.org/a_b%20c#top} and \href{https://example.org/x_y}{example.org/x\_y}, \textbf{\href{https://example.org/a\%20b\#top}{site}}.
Math: $x_1 + y^2 \leq 10$, \(\alpha_i\), $\sim$5 years, \textasciitilde{}/dotfiles, Fig.~1.
\begin{tabular}{ll} Cloud \& DevOps & AWS \\ Go & Rust \\ \end{tabular}
Zo\"e, Zoë Ångström, Łukasz Żółć, François, Ștefan -- 2019--2023 --- ``quoted'' `single' \textbullet{} 5\,000~km.
\vspace{2pt}% a comment with 99% and C# and a_b and an emoji 🚀
)";
    // Script lines are added only when the template declares the matching encoding; otherwise the
    // checker would drop them and the source would change.
    const auto encodings = declaredFontEncodings(templateText);
    const auto declares = [&encodings](std::string_view name) { return std::find(encodings.begin(), encodings.end(), name) != encodings.end(); };
    if (declares("T2A"))
        filling += "\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u043E\u0432\n";
    if (declares("LGR"))
        filling += "\u0395\u03BB\u03AD\u03BD\u03B7\n";
    if (declares("T5"))
        filling += "Nguy\u1EC5n V\u0103n An\n";
    // Every macro of the template called with all its arguments.
    for (const auto& macro : definedMacros(templateText)) {
        // \cvphoto is skipped because, with no photo wanted, a call of it is removed. Macros
        // without required arguments add nothing to check.
        if (macro.name == "cvphoto" || macro.requiredArguments == 0)
            continue;
        filling += "\\" + macro.name;
        for (int i = 0; i < macro.requiredArguments; ++i)
            filling += "{Part " + std::to_string(i + 1) + " of R\\&D}";
        filling += "\n";
    }
    return filling;
}

// The lines around the first place where two texts differ.
std::string firstDifference(std::string_view got, std::string_view expected)
{
    // Scans the common prefix, then shows up to 80 characters before the first difference and 160
    // from there in both texts. A difference at 200 shows characters 120 to 279; one at 30 starts
    // from 0.
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    const auto from = at > 80 ? at - 80 : 0;
    return "got: …" + std::string(got.substr(from, 160)) + "…\nexpected: …" + std::string(expected.substr(from, 160)) + "…";
}

TEST(CheckerProperty, TemplatesAndCorrectFillingsPassUnchanged)
{
    // Real kpsewhich answers, so the property holds only where every package and encoding the
    // templates use is installed.
    const auto installed = [](std::string_view name) { return isPackageInstalled(name, "kpsewhich"); };
    const auto encodingInstalled = [](std::string_view encoding) { return isFontEncodingInstalled(encoding, "kpsewhich"); };
    int templates = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KESTROVA_SOURCE_DIR "/templates")) {
        if (entry.path().extension() != ".tex")
            continue;
        ++templates;
        SCOPED_TRACE(entry.path().filename().string());
        const auto text = readWholeFile(entry.path().string());
        ASSERT_TRUE(text);
        // The filling goes just before the last \end{document}, at the end of the body.
        const auto end = text->rfind("\\end{document}");
        ASSERT_NE(end, std::string::npos);
        const auto filled = text->substr(0, end) + correctFilling(*text) + text->substr(end);

        // The bare template and the filled one must both come back byte for byte, with no notice,
        // removal, short call or photo.
        for (const auto& source : { *text, filled }) {
            const auto result = checkDocument(source, CheckContext { *text, {}, installed, encodingInstalled });
            EXPECT_TRUE(result.source == source) << firstDifference(result.source, source);
            EXPECT_TRUE(result.notices.empty()) << ::testing::PrintToString(result.notices);
            EXPECT_TRUE(result.missingPackages.empty());
            EXPECT_TRUE(result.shortCalls.empty());
            EXPECT_EQ(result.photo, PhotoOutcome::NotWanted);

            // With a photo wanted only the marker changes.
            const auto withPhoto = checkDocument(source, CheckContext { *text, "cv_photo_profile.png", installed, encodingInstalled });
            // A marker in the template means the only change is the marker turning into the
            // \cvphoto call.
            if (text->find(photoMarker) == std::string::npos) {
                EXPECT_EQ(withPhoto.photo, PhotoOutcome::TemplateHasNoPhoto);
                EXPECT_EQ(withPhoto.source, source);
            } else {
                EXPECT_EQ(withPhoto.photo, PhotoOutcome::Placed);
                EXPECT_EQ(withPhoto.source, replaceAll(source, photoMarker, "\\cvphoto{cv_photo_profile.png}"));
            }
        }
    }
    // Exactly five templates must have been checked, so an empty or wrong folder cannot pass with
    // no checks at all.
    EXPECT_EQ(templates, 5);
}

} // namespace
} // namespace kestrova::latex
