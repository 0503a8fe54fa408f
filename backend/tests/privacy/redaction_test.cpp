/*
 * Checks that Redaction finds contact details in CV texts, swaps them for placeholders and puts
 * them back in model replies. Also checks that RedactingClient applies this around a chat client
 * talking to a local fake server. Redaction::detect scans all the given texts, with optional phone
 * regions, and builds one mapping. redact and restore both use that mapping. restore reports
 * dropped or altered placeholders as warnings.
 */
#include "privacy/redacting_client.hpp"
#include "privacy/redaction.hpp"

#include "ai/openai/openai_client.hpp"
#include "fakes/fake_openai.hpp"

#include <gtest/gtest.h>

#include <map>

namespace kestrova::privacy {
namespace {

using Found = std::map<std::string, std::string>; // placeholder → detail

// Turns the replacements into a map so that comparisons ignore their order. A placeholder that
// appeared twice would keep its last original.
Found found(const Redaction& redaction)
{
    Found result;
    for (const auto& replacement : redaction.replacements())
        result[replacement.placeholder] = replacement.original;
    return result;
}

TEST(Redaction, FindsTheContactDetails)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> regions;
        Found expected;
    };
    // The name gets one NAME placeholder, while e-mails, phones, addresses and URLs are numbered
    // in the order found. A trailing full stop is not part of a URL. Year ranges and month/year
    // dates are not taken for phones.
    const Case cases[] = {
        { "French CV: particles, national and international phones, address, URLs",
            "Jean-Luc de la Fontaine\n"
            "jl.fontaine@example.fr | +33 6 12 34 56 78 | 06 98 76 54 32\n"
            "12 rue des Lilas, 75011 Paris\n"
            "linkedin.com/in/jlfontaine - https://github.com/jlf.\n"
            "Experience: 2019 - 2021 developer, 1990-2020",
            {},
            {
                { "[[NAME]]", "Jean-Luc de la Fontaine" },
                { "[[EMAIL_1]]", "jl.fontaine@example.fr" },
                { "[[PHONE_1]]", "+33 6 12 34 56 78" },
                { "[[PHONE_2]]", "06 98 76 54 32" },
                { "[[ADDRESS_1]]", "12 rue des Lilas, 75011 Paris" },
                { "[[URL_1]]", "linkedin.com/in/jlfontaine" },
                { "[[URL_2]]", "https://github.com/jlf" },
            } },
        { "manual form: accents, two e-mails, Germanic street",
            "IDENTITY:\nZoë Müller-Lüdenscheidt, born 1990\n\nCONTACT & LINKS:\nzoe@mueller.de, zoe_work@firma.de\n"
            "Hauptstraße 12, 10115 Berlin\n+49 30 12345678",
            {},
            {
                { "[[NAME]]", "Zoë Müller-Lüdenscheidt" },
                { "[[EMAIL_1]]", "zoe@mueller.de" },
                { "[[EMAIL_2]]", "zoe_work@firma.de" },
                { "[[ADDRESS_1]]", "Hauptstraße 12, 10115 Berlin" },
                { "[[PHONE_1]]", "+49 30 12345678" },
            } },
        { "labelled name, US national phone from the locale's region, UK address",
            "Curriculum Vitae\nName: Ana María García López\nPhone: (415) 555-2671\n221B Baker Street, London NW1 6XE",
            { "US" },
            {
                { "[[NAME]]", "Ana María García López" },
                { "[[PHONE_1]]", "(415) 555-2671" },
                { "[[ADDRESS_1]]", "221B Baker Street, London NW1 6XE" },
            } },
        { "national phone without a region is not guessed", "Phone: (415) 555-2671", {}, {} },
        { "no name line, years and dates are no phones",
            "Experienced developer with 10 years in Python\n2015-2019 ACME, 01/2020 - 12/2022", { "FR" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case detects in one text, then redacts that same text.
        const auto redaction = Redaction::detect({ c.text }, c.regions);
        EXPECT_EQ(found(redaction), c.expected);
        const std::string redacted = redaction.redact(c.text);
        // Every found detail must be gone from the redacted text, and its placeholder must be
        // present.
        for (const auto& [placeholder, detail] : c.expected) {
            EXPECT_EQ(redacted.find(detail), std::string::npos) << detail;
            EXPECT_NE(redacted.find(placeholder), std::string::npos) << placeholder;
        }
    }
}

TEST(Redaction, TargetAndInstructionsShareTheMapping)
{
    const auto redaction = Redaction::detect({ "Jane Doe\njane.doe@example.com", "Developer", "Mention jane.doe@example.com twice" }, {});
    EXPECT_EQ(found(redaction), (Found { { "[[NAME]]", "Jane Doe" }, { "[[EMAIL_1]]", "jane.doe@example.com" } }));
    // Details found in the first text are replaced in any later text. The name matches regardless
    // of letter case, as JANE DOE shows.
    EXPECT_EQ(redaction.redact("Mention jane.doe@example.com twice; JANE DOE"), "Mention [[EMAIL_1]] twice; [[NAME]]");
}

TEST(Redaction, RoundTripKeepsDropsAndAlters)
{
    // Four details, one of each kind: name, e-mail, phone and URL.
    const std::string data = "Jane O'Hara-Doe\njane_doe@example.com\n+33 6 12 34 56 78\nhttps://jane.dev/~cv";
    const auto redaction = Redaction::detect({ data }, {});
    ASSERT_EQ(redaction.replacements().size(), 4u);

    struct Case {
        const char* what;
        std::string reply;
        std::string text;
        std::vector<std::string> warnings;
    };
    // The second placeholder has its underscore escaped the way LaTeX output would be, and restore
    // must still recognise it.
    const std::string allFour = "[[NAME]] [[EMAIL\\_1]] [[PHONE_1]] \\url{[[URL_1]]}";
    // Restored details are escaped for LaTeX, so _ becomes \_ and ~ becomes \textasciitilde{}. In
    // the altered case, [[PHONE_ONE]] stays in the text with a warning. a[[b]] passes without one,
    // and each missing phone is reported after the altered placeholder.
    const Case cases[] = {
        { "kept, one of them escaped by the model", allFour,
            "Jane O'Hara-Doe jane\\_doe@example.com +33 6 12 34 56 78 \\url{https://jane.dev/\\textasciitilde{}cv}", {} },
        { "dropped", "[[NAME]] [[EMAIL_1]] [[URL_1]]",
            "Jane O'Hara-Doe jane\\_doe@example.com https://jane.dev/\\textasciitilde{}cv",
            { "The model left out the phone number [[PHONE_1]] (+33 6 12 34 56 78): check the CV" } },
        { "altered", "[[NAME]] [[EMAIL_1]] [[PHONE_ONE]] [[URL_1]] a[[b]]",
            "Jane O'Hara-Doe jane\\_doe@example.com [[PHONE_ONE]] https://jane.dev/\\textasciitilde{}cv a[[b]]",
            { "The model altered a placeholder: [[PHONE_ONE]] is none of the details kept on this computer",
                "The model left out the phone number [[PHONE_1]] (+33 6 12 34 56 78): check the CV" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Restored restored = redaction.restore(c.reply);
        EXPECT_EQ(restored.text, c.text);
        EXPECT_EQ(restored.warnings, c.warnings);
    }

    // A repair prompt quotes the restored document: its escaped details are
    // placeholders again.
    const Restored document = redaction.restore(allFour);
    // redact also turns the escaped details back into placeholders. Redacting the restored text
    // therefore gives allFour with the underscore escape removed.
    EXPECT_EQ(redaction.redact(document.text), "[[NAME]] [[EMAIL_1]] [[PHONE_1]] \\url{[[URL_1]]}");
}

TEST(Redaction, RegionOfTheLocale)
{
    // The region is the upper-case pair after the underscore, whatever follows the dot. C.UTF-8, a
    // bare language and the lower-case pt_br all give an empty region.
    const std::pair<const char*, const char*> cases[] = {
        { "fr_FR.UTF-8", "FR" }, { "en_US", "US" }, { "C.UTF-8", "" }, { "de", "" }, { "pt_br", "" },
    };
    for (const auto& [locale, region] : cases)
        EXPECT_EQ(regionOfLocale(locale), region) << locale;
}

TEST(RedactingClient, NoDetailLeavesAndTheReplyGetsThemBack)
{
    const std::string data = "Jane Doe\njane.doe@example.com\n+44 20 7946 0958\n";
    // The fake server answers with placeholders, so the test can see whether the client puts the
    // details back.
    fakes::FakeOpenAi fake({ fakes::chatReply("\\begin{document}[[NAME]], [[EMAIL_1]], [[PHONE_1]]\\end{document}") });
    ASSERT_TRUE(fake.start());
    // An empty key and the fake server's base URL aim the inner client at the fake server.
    auto inner = std::make_shared<const ai::OpenAiClient>("", ai::OpenAiClient::Options { .baseUrl = fake.baseUrl(), .model = "m", .pause = {} });
    auto redaction = std::make_shared<const Redaction>(Redaction::detect({ data }, {}));
    // Sits between the caller and the inner client. It redacts the prompt before sending and
    // restores the reply afterwards, collecting any warnings.
    const RedactingClient client(inner, redaction);

    const auto reply = client.Complete("USER DATA:\n" + data);
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(reply->text, "\\begin{document}Jane Doe, jane.doe@example.com, +44 20 7946 0958\\end{document}");
    EXPECT_TRUE(client.warnings().empty());

    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Even parts of the details must be absent from the request body, not only the full strings.
    for (const std::string detail : { "Jane", "Doe", "jane.doe", "7946" })
        EXPECT_EQ(requests[0].body.find(detail), std::string::npos) << detail;
    EXPECT_NE(requests[0].body.find("[[NAME]]"), std::string::npos);
    // The prompt had no such section, so the client adds a PRIVACY PLACEHOLDERS section to the
    // request it sends.
    EXPECT_NE(requests[0].body.find("PRIVACY PLACEHOLDERS"), std::string::npos);
}

} // namespace
} // namespace kestrova::privacy
