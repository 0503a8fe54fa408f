/*
 * Tests ExtractText on the main document part of a DOCX. It covers which WordprocessingML elements
 * give text and in what order, how an undecodable part falls back to its bytes with the tags
 * stripped, which archive failures give which messages, and that an entry with a falsely small
 * declared size is still stopped at the limit. stripXMLTags, the fallback's tag stripper, is
 * checked on its own at the end. The helpers build a body from strings and extract a minimal DOCX
 * written to a temporary folder.
 */
#include "extract/extract.hpp"

#include "docx_builder.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <sstream>

using namespace kestrova;
using kestrova::test::documentXml;
using kestrova::test::TempFolder;
using kestrova::test::writeDocx;
using kestrova::test::writeZip;

namespace {

Result<std::string> extractDocx(std::string_view xml)
{
    TempFolder folder;
    const std::string path = folder.file("cv.docx");
    writeDocx(path, xml);
    return extract::ExtractText(path);
}

// Wraps runs that are already built, so a paragraph can hold several runs or none.
std::string paragraph(std::string_view runs)
{
    return "<w:p>" + std::string(runs) + "</w:p>";
}

std::string run(std::string_view text)
{
    return "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>";
}

} // namespace

// Every text of the main document part, in document order, one line per
// non-empty paragraph.
TEST(ExtractDOCX, CollectsTheTextOfEveryParagraph)
{
    // A text box's paragraph ends before the paragraph that holds it, so its line comes first: the
    // box's text, then Avant après. The copy in mc:Fallback is not counted a second time.
    struct Case {
        const char* label;
        std::string body;
        std::string expected;
    };
    // The runs of a paragraph are joined with nothing added, and the paragraph is trimmed and
    // skipped when empty. In a run, w:tab gives a tab and w:br or w:cr gives a line feed, while
    // the tab stop inside w:pPr gives nothing. Each paragraph of a table cell is its own line.
    // Text inside w:del, whether w:delText or w:t, and text inside w:moveFrom is dropped, while
    // w:ins and w:moveTo are kept.
    const Case cases[] = {
        { "runs joined as they are, paragraphs trimmed, empty ones skipped",
            paragraph(run("  Jean") + run(" ") + run("Dupont ")) + "<w:p/>" + paragraph(run("\t ")) + paragraph(run("Ingénieur")),
            "Jean Dupont\nIngénieur" },
        { "several text elements in one run are all kept",
            paragraph("<w:r><w:t>Jean</w:t><w:t>-Pierre</w:t><w:t xml:space=\"preserve\"> Martin</w:t></w:r>"),
            "Jean-Pierre Martin" },
        { "tab and break elements of a run become tab and line feed",
            paragraph("<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
                      "<w:r><w:t>2019</w:t><w:tab/><w:t>Paris</w:t><w:br/><w:t>Lyon</w:t><w:cr/><w:t>Nice</w:t></w:r>"),
            "2019\tParis\nLyon\nNice" },
        { "table cells, cell by cell and row by row",
            paragraph(run("Parcours"))
                + "<w:tbl><w:tblPr/>"
                  "<w:tr><w:tc><w:p><w:r><w:t>2019</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Ingénieur</w:t></w:r></w:p>"
                  "<w:p><w:r><w:t>Paris</w:t></w:r></w:p></w:tc></w:tr>"
                  "<w:tr><w:tc><w:p><w:r><w:t>2015</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Stagiaire</w:t></w:r></w:p></w:tc></w:tr>"
                  "</w:tbl>",
            "Parcours\n2019\nIngénieur\nParis\n2015\nStagiaire" },
        { "hyperlinks, simple fields and content controls",
            paragraph(run("Site : ") + "<w:hyperlink r:id=\"rId4\"><w:r><w:t>example.org</w:t></w:r></w:hyperlink>" + run(" (perso), page ")
                + "<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>2</w:t></w:r></w:fldSimple>")
                + "<w:sdt><w:sdtPr><w:alias w:val=\"Nom\"/></w:sdtPr><w:sdtContent>" + paragraph(run("Dans un contrôle"))
                + "</w:sdtContent></w:sdt>"
                + paragraph("<w:sdt><w:sdtContent>" + run("Contrôle en ligne") + "</w:sdtContent></w:sdt>"),
            "Site : example.org (perso), page 2\nDans un contrôle\nContrôle en ligne" },
        { "tracked changes: insertions kept, deletions and moved-away text dropped",
            paragraph(run("Développeur ") + "<w:ins w:id=\"1\"><w:r><w:t>senior</w:t></w:r></w:ins>"
                + "<w:del w:id=\"2\"><w:r><w:delText>junior</w:delText></w:r></w:del>"
                + "<w:del w:id=\"3\"><w:r><w:t>ancien</w:t></w:r></w:del>")
                + "<w:moveFrom w:id=\"4\">" + paragraph(run("déplacé")) + "</w:moveFrom>"
                + "<w:moveTo w:id=\"5\">" + paragraph(run("arrivé")) + "</w:moveTo>",
            "Développeur senior\narrivé" },
        { "a text box counted once, not once per rendering",
            paragraph(run("Avant ") + "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>"
                + paragraph(run("Dans la boîte")) + "</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>"
                + paragraph(run("Dans la boîte")) + "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>" + run("après")),
            "Dans la boîte\nAvant après" },
        { "entities, character references, CDATA and line ends decoded",
            paragraph("<w:r><w:t>R&amp;D &lt;C++&gt; &quot;&apos; &#233;t&#xE9; <![CDATA[<brut>]]>un\r\ndeux\rtrois</w:t></w:r>"),
            "R&D <C++> \"' été <brut>un\ndeux\ntrois" },
        { "other prefixes and elements without a prefix, compared by local name",
            "<p><r><t>Sans préfixe</t></r></p><x:p xmlns:x=\"urn:x\"><x:r><x:t>Autre préfixe</x:t></x:r></x:p>",
            "Sans préfixe\nAutre préfixe" },
        { "no text outside the body",
            paragraph(run("Corps")) + "</w:body><w:background><w:p><w:r><w:t>Fond</w:t></w:r></w:p></w:background><w:body>",
            "Corps" },
    };
    // documentXml wraps each body, so a body can close w:body early and reopen it, as the last
    // case does to put a w:background paragraph outside the body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = extractDocx(documentXml(c.body));
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(*result, c.expected);
    }
}

// A byte-order mark may stand before the XML declaration.
TEST(ExtractDOCX, AByteOrderMarkIsAllowed)
{
    // The mark goes ahead of the whole part, before the XML declaration that documentXml writes.
    const auto result = extractDocx("\xEF\xBB\xBF" + documentXml(paragraph(run("Jean"))));
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(*result, "Jean");
}

TEST(ExtractDOCX, ParagraphsWithoutTextAreAnEmptyDocument)
{
    // These are three ways to have no text. An empty body still holds documentXml's w:sectPr.
    // Paragraphs of nothing, of blanks, or of only a tab and a break trim to empty. The last
    // paragraph's text is only deleted text. All three must fail with the same message rather than
    // give an empty string.
    const std::string bodies[] = {
        "",
        paragraph("") + paragraph(run(" \t")) + paragraph("<w:r><w:tab/><w:br/></w:r>"),
        paragraph("<w:del><w:r><w:delText>effacé</w:delText></w:r></w:del>"),
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body);
        const auto result = extractDocx(documentXml(body));
        ASSERT_FALSE(result) << *result;
        EXPECT_EQ(result.error().text, "DOCX file appears to be empty");
    }
}

// A main part that cannot be decoded gives its bytes with every tag turned
// into a space, trimmed; never an error, even when nothing is left.
TEST(ExtractDOCX, UndecodableXMLFallsBackToTheBytesWithoutTags)
{
    // There is no XML declaration, and the bytes are not UTF-8. In the fallback, each of the four
    // tags between the two words becomes one space, which gives four spaces between them, and the
    // spaces left by the leading and trailing tags are trimmed away.
    const std::string inner = "<w:document xmlns:w=\"urn:w\"><w:body><w:p><w:r><w:t>Caf\xE9</w:t></w:r><w:r><w:t>cr\xE8me</w:t></w:r></w:p></w:body></w:document>";
    struct Case {
        const char* label;
        std::string xml;
        std::string expected;
    };
    // Entities and character references are not decoded in the fallback, so &nbsp; and &#1; come
    // back as written. An empty result after stripping is still a success, unlike the
    // empty-document error given for decodable XML.
    const Case cases[] = {
        { "a single-byte encoding declared: bytes unchanged",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + inner, "Caf\xE9    cr\xE8me" },
        { "bytes that are not UTF-8, nothing declared",
            inner, "Caf\xE9    cr\xE8me" },
        { "malformed: an element left open",
            documentXml("<w:p><w:r><w:t>Jean</w:t></w:r>"), "Jean" },
        { "an entity that is not declared",
            documentXml(paragraph(run("Jean&nbsp;Dupont"))), "Jean&nbsp;Dupont" },
        { "a character XML forbids",
            documentXml(paragraph(run("Jean\x01Dupont"))), "Jean\x01Dupont" },
        { "a character reference to a character XML forbids",
            documentXml(paragraph(run("Jean&#1;Dupont"))), "Jean&#1;Dupont" },
        { "a root that is not a document",
            "<w:settings xmlns:w=\"urn:w\"><w:body><w:p><w:r><w:t>Réglages</w:t></w:r></w:p></w:body></w:settings>", "Réglages" },
        { "nothing left after the tags: still a result",
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?><w:document/>", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = extractDocx(c.xml);
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(*result, c.expected);
    }
}

TEST(ExtractDOCX, ArchiveFailuresSayWhichStepFailed)
{
    TempFolder folder;
    const std::string limit = std::to_string(extract::maxDocumentXmlBytes);
    // Far beyond the limit once inflated, a few hundred kilobytes deflated.
    const std::string inflated = "<w:document>" + std::string(extract::maxDocumentXmlBytes, ' ');

    // Neither name is word/document.xml. The first differs only in case, and the expected
    // not-found error shows that the name is matched exactly, case included.
    writeZip(folder.file("no-main-part.docx"), {
        { "Word/document.xml", documentXml(paragraph(run("wrong case"))) },
        { "word/document2.xml", documentXml(paragraph(run("wrong name"))) },
    });
    writeZip(folder.file("encrypted.docx"), { { "word/document.xml", documentXml(paragraph(run("secret"))), true } });
    writeZip(folder.file("bomb.docx"), { { "word/document.xml", inflated } });
    // Plain text and an empty file both fail when opened as an archive, with libzip's message
    // after the prefix.
    folder.write("text.docx", "Jean Dupont, not a ZIP archive");
    folder.write("empty.docx", "");

    struct Case {
        const char* file;
        std::string error;
    };
    const Case cases[] = {
        { "no-main-part.docx", "invalid DOCX file: word/document.xml not found" },
        { "text.docx", "DOCX file is corrupted or invalid: Not a zip archive" },
        { "empty.docx", "DOCX file is corrupted or invalid: Not a zip archive" },
        { "encrypted.docx", "failed to open word/document.xml: No password provided" },
        { "bomb.docx", "failed to open word/document.xml: entry is larger than the limit of " + limit + " bytes" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto result = extract::ExtractText(folder.file(c.file));
        ASSERT_FALSE(result) << result->substr(0, 200);
        EXPECT_EQ(result.error().text, c.error);
    }
}

// An archive may declare a small size for an entry that inflates to far more:
// the read itself stops at the limit.
TEST(ExtractDOCX, ZipBombWithAFalseSizeIsStopped)
{
    TempFolder folder;
    const std::string path = folder.file("bomb.docx");
    // The entry is written with its true size first, and the bytes are then patched so the archive
    // declares a far smaller one.
    writeZip(path, { { "word/document.xml", "<w:document>" + std::string(extract::maxDocumentXmlBytes, ' ') } });

    std::stringstream buffer;
    buffer << std::ifstream(path, std::ios::binary).rdbuf();
    std::string bytes = buffer.str();
    // Declare 1000 bytes in the local header (offset 22) and in the central
    // directory entry (offset 24).
    auto declareSize = [&bytes](std::size_t at) {
        const unsigned char size[4] = { 0xE8, 0x03, 0, 0 };
        bytes.replace(at, 4, reinterpret_cast<const char*>(size), 4);
    };
    // The file must start with a local file header for offset 22 to fall inside it. The find takes
    // the first central directory signature in the file.
    ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
    declareSize(22);
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    declareSize(central + 24);
    folder.write("bomb.docx", bytes);

    int code = 0;
    // zip_stat reports the size from the archive's own records, which is why both patches are
    // needed. The stat is a copy, so it is still read after zip_discard closes the archive.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(archive, nullptr);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(archive, 0, 0, &stat), 0);
    zip_discard(archive);
    ASSERT_EQ(stat.size, 1000u); // the directory's size passes the first check

    const auto result = extract::ExtractText(path);
    ASSERT_FALSE(result) << result->substr(0, 200);
    EXPECT_EQ(result.error().text,
        "failed to open word/document.xml: entry is larger than the limit of " + std::to_string(extract::maxDocumentXmlBytes) + " bytes");
}

TEST(StripXMLTags, EachTagBecomesOneSpace)
{
    struct Case {
        std::string xml;
        std::string expected;
    };
    // A tag runs from a < to the first > after it and may span lines. Entities are not decoded,
    // and the result is trimmed. In the first case, the declaration and each of the four tags give
    // one space each: that puts two spaces before x and one after y, and trimming removes the
    // outer ones, leaving x, two spaces, then y.
    const Case cases[] = {
        { "<?xml version=\"1.0\"?><a>x</a><b>y</b>", "x  y" },
        { "a<b>c<d\nmultiline=\"1\">e", "a c e" },
        { "&amp; &lt;kept&gt;", "&amp; &lt;kept&gt;" },
        { "a < b", "a < b" },               // no ">" after the "<"
        { "x <> y", "x <> y" },             // "<>" is no tag
        { "<<a>b", "b" },                   // the tag starts at the first "<"
        { "a>b", "a>b" },
        { "  <p> \n </p>  ", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(extract::stripXMLTags(c.xml), c.expected);
    }
}
