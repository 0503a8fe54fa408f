/*
 * Checks three text-cleaning functions of extract, each on a table of cases. composeText merges
 * letters with combining or spacing diacritics into composed characters. joinLineEndHyphens
 * decides whether a hyphen at a line's end is a break to remove. detectLanguage names the language
 * of a text as a locale code. Each test builds a const array of a local Case struct and loops over
 * it, with SCOPED_TRACE so that a failed EXPECT_EQ reports the case's label or text.
 */
#include "extract/clean_text.hpp"

#include <gtest/gtest.h>

using namespace kestrova;

// A spacing mark joins whichever neighbour takes it. Between two letters, the cases expect an
// ogonek to join the letter before it, and a caron, acute, diaeresis, cedilla, ring or double
// acute to join the letter after it. An acute after a and before a space joins the a, while a
// caron between spaces and digits stays as it is. When any byte is not UTF-8, the whole string
// comes back unchanged, so even its valid letter and combining mark stay apart.
TEST(CleanText, ComposesLettersAndTheirMarks)
{
    struct Case {
        const char* label;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        { "a letter and a combining mark", "Ingenieu\xCC\x81r, e\xCC\x81te\xCC\x81", "Ingenieúr, été" },
        { "two combining marks in canonical order", "Vie\xCC\xA3\xCC\x82t", "Việt" },
        { "a spacing ogonek after its letter", "Ka\xCB\x9B" "cki", "Kącki" },
        { "a spacing caron before its letter", "\xCB\x87Sime\xCB\x87" "cek", "Šimeček" },
        { "a spacing acute and diaeresis as TeX fonts draw them", "Andr\xC2\xB4" "e, M\xC2\xA8uller", "André, Müller" },
        { "a spacing cedilla, ring and double acute", "Fran\xC2\xB8" "cois, \xCB\x9A" "Angstr\xC2\xA8" "om, Erd\xCB\x9D" "os", "François, Ångström, Erdős" },
        { "a mark with no letter that takes it stays", "5 \xCB\x87 3, a\xC2\xB4 1", "5 ˇ 3, á 1" },
        { "a mark between spaces stays", "prix \xC2\xB4 total", "prix ´ total" },
        { "already composed text is unchanged", "Śląsk, Dvořák, Ærøskøbing", "Śląsk, Dvořák, Ærøskøbing" },
        { "bytes that are not UTF-8 are left alone", "Caf\xE9 e\xCC\x81", "Caf\xE9 e\xCC\x81" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(extract::composeText(c.text), c.expected);
    }
}

// A line-end hyphen goes only where the joined word is a word of the text's
// language and the line after it goes on in lower case.
TEST(CleanText, JoinsWordsBrokenAtLineEnds)
{
    struct Case {
        const char* label;
        std::string text;
        std::string expected;
    };
    // When a hyphen is removed, the second half moves up onto the first line, together with
    // punctuation that clings to it. The line feed then takes the place of the space after the
    // joined word: bat- at a line's end followed by tery management becomes battery, a line feed,
    // then management. A second half alone on its line leaves no empty line behind. A soft hyphen
    // is joined without the word test, while a capital after the break or a digit before the
    // hyphen keeps the hyphen.
    const Case cases[] = {
        { "an English word", "Designed the bat-\ntery management of electric vehicles for the company",
            "Designed the battery\nmanagement of electric vehicles for the company" },
        { "a French word, punctuation kept with it", "Ingénieur chez Renault, développement des logi-\nciels, puis chef de projet",
            "Ingénieur chez Renault, développement des logiciels,\npuis chef de projet" },
        { "a German word", "Ich arbeite als Entwickler bei der Firma und bin verant-\nwortlich für die Software der Anlage",
            "Ich arbeite als Entwickler bei der Firma und bin verantwortlich\nfür die Software der Anlage" },
        { "a real compound keeps its hyphen", "Worked on the state-\nof-the-art and well-\nknown systems of the company",
            "Worked on the state-\nof-the-art and well-\nknown systems of the company" },
        { "a second half in capitals keeps the hyphen", "Worked with the bat-\nTery team and the Jean-\nPierre group of the company",
            "Worked with the bat-\nTery team and the Jean-\nPierre group of the company" },
        { "no dictionary word once joined", "Worked with the xyz-\nqwv tools of the company and the team",
            "Worked with the xyz-\nqwv tools of the company and the team" },
        { "a hyphen not at a line's end", "Worked on the bat- tery and the e-mail systems", "Worked on the bat- tery and the e-mail systems" },
        { "the second half alone on its line", "The company bat-\ntery\nNext line", "The company battery\nNext line" },
        { "a soft hyphen at a line's end is always a break", "Worked on the Flux\xC2\xAD\nkompensator of the team",
            "Worked on the Fluxkompensator\nof the team" },
        { "a hyphen after a number stays", "Worked from 2019-\n2021 in the company", "Worked from 2019-\n2021 in the company" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(extract::joinLineEndHyphens(c.text), c.expected);
    }
}

TEST(CleanText, DetectsTheLanguageByItsWords)
{
    struct Case {
        std::string text;
        std::string language;
    };
    // Each text is a sentence of a dozen or more words in a single language. A string with no word
    // of any of these languages gives an empty code rather than a guess.
    const Case cases[] = {
        { "Software engineer with ten years of experience in embedded systems and team leadership", "en_US" },
        { "Ingénieur logiciel avec dix ans d'expérience dans les systèmes embarqués et la direction d'équipe", "fr_FR" },
        { "Softwareentwickler mit zehn Jahren Erfahrung in eingebetteten Systemen und der Leitung von Teams", "de_DE" },
        { "Ingeniero de software con diez años de experiencia en sistemas embebidos y dirección de equipos", "es_ES" },
        { "Ingegnere del software con dieci anni di esperienza nei sistemi embedded e nella guida di gruppi", "it_IT" },
        { "Engenheiro de software com dez anos de experiência em sistemas embebidos e liderança de equipas", "pt_PT" },
        { "xqz wvv 1234 qqq", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(extract::detectLanguage(c.text), c.language);
    }
}
