/*
 * Tests how ExtractText gathers the parts of a DOCX beyond its main part. It covers headers,
 * footers, footnotes and endnotes reached through word/_rels/document.xml.rels, their order around
 * the body, duplicates, how targets resolve, and the fallbacks for parts that are missing or
 * cannot be decoded. A second test checks that the size limits and open errors of the main part
 * hold for every other part, with each error naming its entry. Local helpers write
 * WordprocessingML fragments as strings, and extractEntries writes them into an archive and
 * extracts it.
 */
#include "extract/extract.hpp"

#include "docx_builder.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::test::documentXml;
using kestrova::test::notesXml;
using kestrova::test::relationshipsXml;
using kestrova::test::storyXml;
using kestrova::test::TempFolder;
using kestrova::test::writeZip;
using kestrova::test::ZipEntry;

namespace {

// A paragraph of a single run whose text keeps its spaces.
std::string paragraph(std::string_view text)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r></w:p>";
}

std::string sectionWith(std::string_view references)
{
    return "<w:sectPr>" + std::string(references) + "</w:sectPr>";
}

std::string headerRef(std::string_view type, std::string_view id)
{
    return "<w:headerReference w:type=\"" + std::string(type) + "\" r:id=\"" + std::string(id) + "\"/>";
}

std::string footerRef(std::string_view type, std::string_view id)
{
    return "<w:footerReference w:type=\"" + std::string(type) + "\" r:id=\"" + std::string(id) + "\"/>";
}

std::string footnoteRef(std::string_view id)
{
    return "<w:r><w:footnoteReference w:id=\"" + std::string(id) + "\"/></w:r>";
}

// kind is the element name, footnote or endnote. The type attribute, used for the separator notes,
// is written only when given, and always before the id.
std::string note(std::string_view kind, std::string_view id, std::string_view text, std::string_view type = "")
{
    return "<w:" + std::string(kind) + (type.empty() ? "" : " w:type=\"" + std::string(type) + "\"") + " w:id=\"" + std::string(id)
        + "\">" + std::string(text) + "</w:" + std::string(kind) + ">";
}

// Each call makes its own TempFolder and writes a fresh cv.docx there, so no case sees another
// case's entries.
Result<std::string> extractEntries(const std::vector<ZipEntry>& entries)
{
    TempFolder folder;
    const std::string path = folder.file("cv.docx");
    writeZip(path, entries);
    return extract::ExtractText(path);
}

} // namespace

// Headers before the body, footers after it, then the footnotes and endnotes;
// every part found through the main part's relationships.
TEST(ExtractDOCXParts, ReadsTheWholeDocument)
{
    const std::string contactHeader = storyXml("hdr", paragraph("Jean Dupont") + paragraph("jean.dupont@example.org · +33 6 12 34 56 78"));
    const std::string footer = storyXml("ftr", paragraph("Page 1"));
    // These relationships are shared by all the cases. A case that lacks an entry for one of these
    // targets tests a missing part, and rId5 points at comments, which the first case expects to
    // be left out.
    const std::string rels = relationshipsXml({
        { "rId1", "header", "header1.xml" },
        { "rId2", "footer", "footer1.xml" },
        { "rId3", "footnotes", "footnotes.xml" },
        { "rId4", "endnotes", "endnotes.xml" },
        { "rId5", "comments", "comments.xml" },
        { "rId6", "header", "header2.xml" },
        { "rId7", "header", "header3.xml" },
        { "rId8", "header", "/custom/Top%20part.xml" },
        { "rId9", "footer", "../word/sub/../footer9.xml" },
    });
    // The part lists note 2 before note 1, plus the two separator notes and a note 3 that the body
    // never references. The first case expects only notes 1 and 2, in that order, after the
    // footer.
    const std::string footnotes = notesXml("footnotes",
        note("footnote", "-1", paragraph("———"), "separator") + note("footnote", "0", paragraph("…"), "continuationSeparator")
            + note("footnote", "2", paragraph("Deuxième note")) + note("footnote", "1", paragraph("Première note"))
            + note("footnote", "3", paragraph("Note sans renvoi")));
    const std::string endnotes = notesXml("endnotes", note("endnote", "1", paragraph("Fin")));
    const std::string comments = storyXml("comments", "<w:comment w:id=\"0\">" + paragraph("Commentaire") + "</w:comment>");

    // Entries are written in the order given, and word/document.xml need not come first: the case
    // without a relationships part lists a header before it.
    struct Case {
        const char* label;
        std::vector<ZipEntry> entries;
        std::string expected;
    };
    // In the first case, the body's footnote, endnote and comment references add no text, so the
    // runs around them join into one line, and the text box's paragraph stays in its place in the
    // body. Targets resolve like addresses against the main part's folder word/. The path
    // ../word/sub/../footer9.xml climbs to the root, enters word/sub, then climbs back, giving
    // word/footer9.xml. The path /custom/Top%20part.xml starts at the root and decodes %20 to a
    // space.
    const Case cases[] = {
        { "contact details in the header, footer, notes, a text box; comments out",
            {
                { "word/document.xml",
                    documentXml(paragraph("Expérience")
                        + "<w:p><w:r><w:t>Ingénieur</w:t></w:r>" + footnoteRef("1")
                        + "<w:commentRangeStart w:id=\"0\"/><w:r><w:t xml:space=\"preserve\"> chez ACME</w:t></w:r>"
                          "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>"
                        + footnoteRef("2") + "<w:r><w:endnoteReference w:id=\"1\"/></w:r></w:p>"
                        + "<w:p><w:r><w:drawing><wps:txbx><w:txbxContent>" + paragraph("Compétences : C++") + "</w:txbxContent></wps:txbx></w:drawing></w:r></w:p>"
                        + sectionWith(headerRef("default", "rId1") + footerRef("default", "rId2"))) },
                { "word/_rels/document.xml.rels", rels },
                { "word/header1.xml", contactHeader },
                { "word/footer1.xml", footer },
                { "word/footnotes.xml", footnotes },
                { "word/endnotes.xml", endnotes },
                { "word/comments.xml", comments },
            },
            "Jean Dupont\njean.dupont@example.org · +33 6 12 34 56 78\nExpérience\nIngénieur chez ACME\nCompétences : C++\nPage 1\n"
            "Première note\nDeuxième note\nFin" },
        { "first-page, even and default headers each once, in that order; a part two sections share read once",
            {
                { "word/document.xml",
                    documentXml("<w:p><w:pPr>" + sectionWith(headerRef("default", "rId1") + headerRef("first", "rId6")) + "</w:pPr>"
                        + "<w:r><w:t>Corps</w:t></w:r></w:p>"
                        + sectionWith(headerRef("default", "rId1") + headerRef("even", "rId7") + headerRef("first", "rId6"))) },
                { "word/_rels/document.xml.rels", rels },
                { "word/header1.xml", storyXml("hdr", paragraph("Défaut")) },
                { "word/header2.xml", storyXml("hdr", paragraph("Première page")) },
                { "word/header3.xml", storyXml("hdr", paragraph("Paire")) },
            },
            "Première page\nPaire\nDéfaut\nCorps" },
        { "the same text in two headers comes once",
            {
                { "word/document.xml", documentXml(paragraph("Corps") + sectionWith(headerRef("first", "rId6") + headerRef("default", "rId1"))) },
                { "word/_rels/document.xml.rels", rels },
                { "word/header1.xml", contactHeader },
                { "word/header2.xml", contactHeader },
            },
            "Jean Dupont\njean.dupont@example.org · +33 6 12 34 56 78\nCorps" },
        { "targets resolved as addresses: absolute, escaped, with dot segments",
            {
                { "word/document.xml", documentXml(paragraph("Corps") + sectionWith(headerRef("default", "rId8") + footerRef("default", "rId9"))) },
                { "word/_rels/document.xml.rels", rels },
                { "custom/Top part.xml", storyXml("hdr", paragraph("En-tête")) },
                { "word/footer9.xml", storyXml("ftr", paragraph("Pied")) },
            },
            "En-tête\nCorps\nPied" },
        { "parts are found only through relationships, never by their usual names",
            {
                { "word/header1.xml", contactHeader },
                { "word/document.xml", documentXml(paragraph("Corps du CV") + footnoteRef("1") + sectionWith(headerRef("default", "rId1"))) },
                { "word/footnotes.xml", footnotes },
            },
            "Corps du CV" },
        { "deleted text and a second rendering left out of a header; a missing part passed over",
            {
                { "word/document.xml", documentXml(paragraph("Corps") + sectionWith(headerRef("default", "rId1") + footerRef("default", "rId2"))) },
                { "word/_rels/document.xml.rels", rels },
                { "word/header1.xml",
                    storyXml("hdr", "<w:p><w:r><w:t>Tél. </w:t></w:r><w:del><w:r><w:delText>01 02</w:delText></w:r></w:del>"
                                    "<w:ins><w:r><w:t>06 07</w:t></w:r></w:ins></w:p>") },
            },
            "Tél. 06 07\nCorps" },
        { "a header that cannot be decoded gives its bytes without tags",
            {
                { "word/document.xml", documentXml(paragraph("Corps") + sectionWith(headerRef("default", "rId1"))) },
                { "word/_rels/document.xml.rels", rels },
                { "word/header1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><w:hdr><w:p><w:r><w:t>Caf\xE9</w:t></w:r></w:p></w:hdr>" },
            },
            "Caf\xE9\nCorps" },
        { "relationships that cannot be decoded leave the body's text",
            {
                { "word/document.xml", documentXml(paragraph("Corps") + sectionWith(headerRef("default", "rId1"))) },
                { "word/_rels/document.xml.rels", "<Relationships><Relationship Id=\"rId1\"" },
                { "word/header1.xml", contactHeader },
            },
            "Corps" },
        { "text only in the header is text",
            {
                { "word/document.xml", documentXml("<w:p/>" + sectionWith(headerRef("default", "rId1"))) },
                { "word/_rels/document.xml.rels", rels },
                { "word/header1.xml", contactHeader },
            },
            "Jean Dupont\njean.dupont@example.org · +33 6 12 34 56 78" },
    };
    // A part that is referenced but absent, or a truncated relationships part, must still give a
    // result, so each case asserts success before comparing text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = extractEntries(c.entries);
        // ASSERT_TRUE ends the whole test at the first failing case and prints the error text, so
        // *result is read only on success.
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(*result, c.expected);
    }
}

// Every part is held to the main part's limits, and a failure names the part.
TEST(ExtractDOCXParts, EveryPartHasTheSameLimits)
{
    const std::string limit = std::to_string(extract::maxDocumentXmlBytes);
    const std::string document = documentXml(paragraph("Corps") + footnoteRef("1") + sectionWith(headerRef("default", "rId1")));
    const std::string rels = relationshipsXml({ { "rId1", "header", "header1.xml" }, { "rId3", "footnotes", "footnotes.xml" } });
    // big is 1000 bytes under the per-part limit, which leaves room for each part's XML around it,
    // so each of the last case's three parts passes the per-part check on its own.
    const std::string big(extract::maxDocumentXmlBytes - 1000, ' ');
    struct Case {
        const char* label;
        std::vector<ZipEntry> entries;
        std::string error;
    };
    // An encrypted entry fails with libzip's own message after the entry's name. The total check
    // fails on word/footnotes.xml because the main part and the header, nearly two limits' worth,
    // are counted before it, and the footnotes part is the one that pushes the sum past
    // maxArchivePartsBytes.
    const Case cases[] = {
        { "a header past the limit",
            { { "word/document.xml", document }, { "word/_rels/document.xml.rels", rels },
                { "word/header1.xml", storyXml("hdr", std::string(extract::maxDocumentXmlBytes, ' ')) } },
            "failed to open word/header1.xml: entry is larger than the limit of " + limit + " bytes" },
        { "an encrypted footnotes part",
            { { "word/document.xml", document }, { "word/_rels/document.xml.rels", rels },
                { "word/footnotes.xml", notesXml("footnotes", note("footnote", "1", paragraph("Note"))), true } },
            "failed to open word/footnotes.xml: No password provided" },
        { "relationships past the limit",
            { { "word/document.xml", document }, { "word/_rels/document.xml.rels", std::string(extract::maxDocumentXmlBytes + 1, ' ') } },
            "failed to open word/_rels/document.xml.rels: entry is larger than the limit of " + limit + " bytes" },
        { "parts each under the limit, over the limit together",
            { { "word/document.xml", document + "<!--" + big + "-->" }, { "word/_rels/document.xml.rels", rels },
                { "word/header1.xml", storyXml("hdr", big) }, { "word/footnotes.xml", notesXml("footnotes", big) } },
            "failed to open word/footnotes.xml: the document's parts are larger than the limit of "
                + std::to_string(extract::maxArchivePartsBytes) + " bytes together" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = extractEntries(c.entries);
        // result->substr is evaluated only when the assertion fails, that is, when extraction
        // succeeded unexpectedly, and it shows the start of that text.
        ASSERT_FALSE(result) << result->substr(0, 200);
        EXPECT_EQ(result.error().text, c.error);
    }
}
