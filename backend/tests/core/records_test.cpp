/*
 * Checks the JSON form of the record types: every key is written, in a fixed order, even when it
 * holds an empty or false value; missing keys read back as defaults and unknown keys are skipped;
 * a key of the wrong type, including one wrong element inside an array, throws
 * std::invalid_argument.
 */
#include "core/records.hpp"

#include <gtest/gtest.h>

using namespace kestrova;

TEST(Records, WrittenWithEveryKeyInOrder)
{
    EXPECT_EQ(dumpJson(Json(Template { "corvel.tex", "Corvel", "" })), R"({"file":"corvel.tex","label":"Corvel","preview":""})");
    // Keys follow a fixed order rather than being sorted, and default values are still written
    // out.
    EXPECT_EQ(dumpJson(Json(GenerateRequest {})),
        R"({"userData":"","instruction":"","goalJob":"","templateName":"","withPhoto":false,"photoPath":""})");
    EXPECT_EQ(dumpJson(Json(GenerateResult { true, "ok", "/out", {}, false, "" })),
        R"({"success":true,"message":"ok","outputDir":"/out","warnings":[],"cancelled":false,"pdfPath":""})");
    EXPECT_EQ(dumpJson(Json(GenerateResult { true, "ok", "/out", { "Figures not found in the PDF: 42", "b" }, true, "/out/cv.pdf" })),
        R"({"success":true,"message":"ok","outputDir":"/out","warnings":["Figures not found in the PDF: 42","b"],"cancelled":true,"pdfPath":"/out/cv.pdf"})");
    EXPECT_EQ(dumpJson(Json(AppStatus {})), R"({"apiReady":false,"latexReady":false,"apiKeyMask":"","sandboxNote":""})");
}

TEST(Records, MissingKeysReadAsEmptyAndUnknownKeysAreIgnored)
{
    // A null photoPath reads as an empty string and "colour" is ignored instead of rejecting the
    // object.
    const auto request = Json::parse(R"({"userData":"me","templateName":"swe.tex","colour":"red","photoPath":null})")
                             .get<GenerateRequest>();
    EXPECT_EQ(request.UserData, "me");
    EXPECT_EQ(request.TemplateName, "swe.tex");
    EXPECT_FALSE(request.WithPhoto);
    EXPECT_EQ(request.PhotoPath, "");
    EXPECT_EQ(request.Instruction, "");
}

TEST(Records, AKeyOfTheWrongTypeIsRefused)
{
    // Wrong types are refused rather than converted: "yes" does not become true, nor 3 become
    // text.
    EXPECT_THROW((void)Json::parse(R"({"withPhoto":"yes"})").get<GenerateRequest>(), std::invalid_argument);
    EXPECT_THROW((void)Json::parse(R"({"userData":3})").get<GenerateRequest>(), std::invalid_argument);
    EXPECT_THROW((void)Json::parse(R"({"warnings":"one"})").get<GenerateResult>(), std::invalid_argument);
    // One element of the wrong type rejects the whole array.
    EXPECT_THROW((void)Json::parse(R"({"warnings":["one",2]})").get<GenerateResult>(), std::invalid_argument);
    EXPECT_EQ(Json::parse(R"({"warnings":["one","two"]})").get<GenerateResult>().Warnings,
        (std::vector<std::string> { "one", "two" }));
}
