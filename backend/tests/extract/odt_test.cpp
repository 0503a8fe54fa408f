#include "extract/extract.hpp"

#include "docx_builder.hpp"
#include "odt_builder.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::test::odtContentXml;
using kestrova::test::odtStylesXml;
using kestrova::test::TempFolder;
using kestrova::test::writeOdt;

namespace {

Result<std::string> extractOdt(std::string_view content, std::string_view styles = {})
{
    TempFolder folder;
    const std::string path = folder.file("cv.odt");
    writeOdt(path, content, styles);
    return extract::ExtractText(path);
}

std::string p(std::string_view text)
{
    return "<text:p text:style-name=\"P1\">" + std::string(text) + "</text:p>";
}

} // namespace

TEST(ExtractODT, CollectsTheTextOfTheWholeDocument)
{
    const std::string masterPages = "<style:master-page style:name=\"Standard\">"
                                    "<style:header>" + p("Jean Dupont") + p("jean.dupont@example.org") + "</style:header>"
                                    "<style:header-left style:display=\"false\">" + p("Caché") + "</style:header-left>"
                                    "<style:header-first>" + p("Curriculum vitæ") + "</style:header-first>"
                                    "<style:footer>" + p("+33 6 12 34 56 78") + "</style:footer></style:master-page>"
                                    "<style:master-page style:name=\"Other\"><style:header>" + p("Jean Dupont") + p("jean.dupont@example.org")
        + "</style:header></style:master-page>";
    struct Case {
        const char* label;
        std::string body;
        std::string styles;
        std::string expected;
    };
    const Case cases[] = {
        { "headings and paragraphs; spans, links and white space as ODF collapses it",
            "<text:h text:outline-level=\"1\">Expérience</text:h>\n  "
            + p("Ingénieur   chez\n  <text:span text:style-name=\"T1\">ACME</text:span> <text:a xlink:href=\"https://example.org\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\">example.org</text:a>")
                + p("  ") + "<text:p/>",
            "", "Expérience\nIngénieur chez ACME example.org" },
        { "spaces, tabs and line breaks stand for themselves",
            p("2019<text:tab/>Paris<text:line-break/>Lyon<text:s/>et<text:s text:c=\"3\"/>Nice"), "",
            "2019\tParis\nLyon et   Nice" },
        { "a list, a nested list and a table, row by row",
            "<text:list><text:list-item>" + p("C++") + "<text:list><text:list-item>" + p("C++23") + "</text:list-item></text:list>"
                + "</text:list-item><text:list-item>" + p("Python") + "</text:list-item></text:list>"
                + "<table:table table:name=\"T\"><table:table-column/><table:table-row><table:table-cell>" + p("2019")
                + "</table:table-cell><table:table-cell>" + p("Ingénieur") + "</table:table-cell></table:table-row>"
                + "<table:table-row><table:table-cell>" + p("2015") + "</table:table-cell><table:covered-table-cell/></table:table-row></table:table>",
            "", "C++\nC++23\nPython\n2019\nIngénieur\n2015" },
        { "a text box in a frame, before its paragraph; alternative texts left out",
            p("Avant <draw:frame draw:name=\"F\"><draw:text-box>" + p("Dans la boîte") + "</draw:text-box><svg:title>Titre</svg:title>"
                + "<svg:desc>Description</svg:desc></draw:frame>après"),
            "", "Dans la boîte\nAvant après" },
        { "headers before the body, footers after; first, left, then the others, each text once, hidden ones out",
            p("Corps"), odtStylesXml(masterPages), "Curriculum vitæ\nJean Dupont\njean.dupont@example.org\nCorps\n+33 6 12 34 56 78" },
        { "notes after the body, footnotes then endnotes; the citation mark left out",
            p("Ingénieur<text:note text:note-class=\"endnote\"><text:note-citation>i</text:note-citation><text:note-body>" + p("Fin")
                + "</text:note-body></text:note> chez ACME<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
                + "<text:note-body>" + p("Note de bas de page") + "</text:note-body></text:note>"),
            "", "Ingénieur chez ACME\nNote de bas de page\nFin" },
        { "tracked deletions and comments left out",
            "<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion>" + p("Supprimé")
                + "</text:deletion></text:changed-region></text:tracked-changes>"
                + p("Développeur<text:change text:change-id=\"c1\"/> <office:annotation><dc:creator>Moi</dc:creator>" + p("Commentaire")
                    + "</office:annotation>senior"),
            "", "Développeur senior" },
        { "styles that cannot be decoded give their bytes without tags",
            p("Corps"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><office:document-styles>En-t\xEAte</office:document-styles>",
            "En-t\xEAte\nCorps" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = extractOdt(odtContentXml(c.body), c.styles);
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(*result, c.expected);
    }
}

TEST(ExtractODT, UndecodableContentFallsBackToTheBytesWithoutTags)
{
    const auto result = extractOdt(odtContentXml(p("Jean&nbsp;Dupont")));
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_NE(result->find("Jean&nbsp;Dupont"), std::string::npos);
}

TEST(ExtractODT, FailuresSayWhichStepFailed)
{
    TempFolder folder;
    const std::string limit = std::to_string(extract::maxDocumentXmlBytes);
    test::writeZip(folder.file("no-content.odt"), { { "mimetype", "application/vnd.oasis.opendocument.text" }, { "Content.xml", odtContentXml(p("x")) } });
    test::writeZip(folder.file("encrypted.odt"), { { "content.xml", odtContentXml(p("secret")), true } });
    test::writeZip(folder.file("bomb.odt"), { { "content.xml", odtContentXml(std::string(extract::maxDocumentXmlBytes, ' ')) } });
    test::writeZip(folder.file("styles-bomb.odt"),
        { { "content.xml", odtContentXml(p("x")) }, { "styles.xml", std::string(extract::maxDocumentXmlBytes + 1, ' ') } });
    writeOdt(folder.file("blank.odt"), odtContentXml(p(" <text:s text:c=\"4\"/> ") + "<text:p/>"), odtStylesXml(""));
    folder.write("text.odt", "Jean Dupont, not a ZIP archive");

    struct Case {
        const char* file;
        std::string error;
    };
    const Case cases[] = {
        { "no-content.odt", "invalid ODT file: content.xml not found" },
        { "text.odt", "ODT file is corrupted or invalid: Not a zip archive" },
        { "encrypted.odt", "failed to open content.xml: No password provided" },
        { "bomb.odt", "failed to open content.xml: entry is larger than the limit of " + limit + " bytes" },
        { "styles-bomb.odt", "failed to open styles.xml: entry is larger than the limit of " + limit + " bytes" },
        { "blank.odt", "ODT file appears to be empty" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto result = extract::ExtractText(folder.file(c.file));
        ASSERT_FALSE(result) << result->substr(0, 200);
        EXPECT_EQ(result.error().text, c.error);
    }
}
