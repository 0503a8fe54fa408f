/*
 * Tests that refining a CV writes the next numbered version beside the earlier ones and never
 * changes them. The Refinement fixture builds on the Generation fixture: firstVersion scripts the
 * fake model and generates a first CV. Each test then calls refineCV with that version's .tex, or
 * app.RefineCV with its PDF, and a change request. The checks cover the prompt sent to the model,
 * the stages reported, and which files stay after a success, a refusal, a failure or a
 * cancellation. The CvVersions tests check the version-naming and template-record helpers
 * directly.
 */
#include "latex/refine.hpp"

#include "latex/cv_versions.hpp"
#include "generation_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrova::latex {
namespace {

// Lists names only, not subfolders. Sorting makes the comparisons with expected lists independent
// of the order the directory iterator returns.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Drops the last four characters, so the path must end in a four-character extension such as
// ".pdf" or ".tex"; for example "out/cv.pdf" with "_v2.pdf" gives "out/cv_v2.pdf".
std::string withSuffix(const std::string& pdfPath, std::string_view suffix)
{
    return pdfPath.substr(0, pdfPath.size() - 4) + std::string(suffix);
}

class Refinement : public Generation {
protected:
    // A first version made the way the page makes one; its PDF.
    std::string firstVersion()
    {
        fake.setReplies({ fakes::candidateReply(cvDocument("Ada Lovelace, analyst in London")) });
        const auto made = generateCV(request, options);
        // EXPECT rather than ASSERT because this helper returns a value; callers assert that the
        // returned path is not empty.
        EXPECT_TRUE(made.Success) << made.Message;
        return made.PdfPath;
    }
};

TEST_F(Refinement, MakesTheNextVersionAndKeepsTheEarlierOnes)
{
    // The photo makes the first version carry a photo call, which the prompt and output checks
    // below rely on.
    request.WithPhoto = true;
    request.PhotoPath = working / "photos/Me.PNG";
    const auto first = firstVersion();
    ASSERT_FALSE(first.empty());
    const auto firstTex = withSuffix(first, ".tex");
    // Bytes of the first version are kept to prove that refining leaves both of its files
    // unchanged.
    const auto firstTexBytes = readFile(firstTex);
    const auto firstPdfBytes = readFile(first);
    fake.setReplies({ fakes::candidateReply("```latex\n" + cvDocument("London: Ada Lovelace, analyst") + "```") });
    // Cleared so the expected stage list below holds only the refinement's stages.
    stages.clear();
    // The template chosen on the page meanwhile does not matter: the .tex
    // says which one the CV fills (this one is not even installed here).
    request.TemplateName = "elegant.tex";

    const auto second = refineCV(request, firstTex, "put London first", options);

    ASSERT_TRUE(second.Success) << second.Message;
    // No versions exist yet for this stem, so the first refinement gets "_v2" in the same output
    // folder.
    EXPECT_EQ(second.PdfPath, withSuffix(first, "_v2.pdf"));
    EXPECT_EQ(second.OutputDir, outputDir());
    EXPECT_TRUE(exists(second.PdfPath));
    EXPECT_EQ(readFile(firstTex), firstTexBytes);
    EXPECT_EQ(readFile(first), firstPdfBytes);
    // One compile attempt only, because the scripted reply compiles the first time.
    EXPECT_EQ(stages,
        (std::vector<std::string> { "Asking the AI engine…", "Preparing the document…", "Compiling (attempt 1/3)…",
            "Checking the result…" }));

    // The model gets the request, the current document with the photo's
    // marker back in place of the call, and the user's data.
    const auto asked = prompts().back();
    EXPECT_NE(asked.find("CHANGE REQUESTED: put London first\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("CURRENT CODE:\n" + cvDocument("Ada Lovelace, analyst in London")), std::string::npos) << asked;
    // The current code is sent with the photo marker, so no photo call may appear in the prompt.
    EXPECT_EQ(asked.find("\\cvphoto{"), std::string::npos) << asked;
    // The template record line is stripped from the current code before it is sent.
    EXPECT_EQ(asked.find("Kestrova template"), std::string::npos) << asked;
    EXPECT_NE(asked.find("USER DATA:\n" + request.UserData + "\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("Keep this marker EXACTLY as-is"), std::string::npos) << asked;

    const auto secondTex = readFile(withSuffix(second.PdfPath, ".tex"));
    // The photo call is put back where the model kept the marker, directly before the refined
    // text.
    EXPECT_NE(secondTex.find("\\cvphoto{cv_photo_profile.png}\nLondon: Ada Lovelace, analyst"), std::string::npos)
        << secondTex;
    // The record follows the refined .tex, not request.TemplateName, which names a different
    // template.
    EXPECT_EQ(recordedTemplate(secondTex), "corvel.tex");

    // Any earlier version can be refined again, as the page asks by its PDF;
    // the new one takes the next number.
    fake.setReplies({ fakes::candidateReply(cvDocument("Ada Lovelace, analyst")) });
    // Given the first PDF again, numbering follows the highest version of the stem, which is now
    // 2, so this one becomes "_v3".
    const auto third = app.RefineCV(request, first, "shorter");
    ASSERT_TRUE(third.Success) << third.Message;
    EXPECT_EQ(third.PdfPath, withSuffix(first, "_v3.pdf"));

    // The list of CVs names the template of each.
    const auto recent = app.ListRecentCVs();
    // The first version plus the two refinements.
    ASSERT_EQ(recent.size(), 3u);
    for (const auto& cv : recent)
        EXPECT_EQ(cv.at("template"), "Corvel") << cv.dump();
}

TEST_F(Refinement, RefusedBeforeTheModelIsAsked)
{
    const auto first = firstVersion();
    ASSERT_FALSE(first.empty());
    // Number of model requests so far; the final check proves no refusal reached the model.
    const auto asked = fake.requests().size();
    TempDir elsewhere;
    writeFile(elsewhere / "cv.pdf", readFile(first));
    writeFile(elsewhere / "cv.tex", readFile(withSuffix(first, ".tex")));
    // A PDF inside the output folder with no .tex beside it.
    fs::copy_file(first, outputDir() + "/lonely.pdf");
    // The prefix shared by the three cases about the file to change.
    const std::string unreadable = "❌ The CV to change cannot be read: ";
    struct Case {
        const char* name;
        std::string pdfPath;
        std::string change;
        std::string messageStart;
    };
    // A change made only of whitespace counts as no change at all.
    const Case cases[] = {
        { "no change asked", first, " \n\t", "❌ Describe the change you want" },
        { "a PDF outside the output folder", elsewhere / "cv.pdf", "shorter", unreadable },
        { "a PDF without its .tex", outputDir() + "/lonely.pdf", "shorter", unreadable },
        { "not a PDF", withSuffix(first, ".tex"), "shorter", unreadable },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken per case, so a refusal may neither add nor remove a file.
        const auto before = filesIn(outputDir());

        const auto result = app.RefineCV(request, c.pdfPath, c.change);

        EXPECT_FALSE(result.Success);
        EXPECT_TRUE(result.Message.starts_with(c.messageStart)) << result.Message;
        EXPECT_EQ(filesIn(outputDir()), before);
    }
    EXPECT_EQ(fake.requests().size(), asked);
}

TEST_F(Refinement, FailedOrCancelledVersionLeavesTheEarlierOnes)
{
    const auto first = firstVersion();
    ASSERT_FALSE(first.empty());
    const auto firstTex = withSuffix(first, ".tex");
    const auto firstTexBytes = readFile(firstTex);
    // Stem of the first version, used to spell out the expected file names.
    const auto stem = fs::path(first).stem().string();

    // Three failed compilations: the new .tex stays for the user, as after a generation.
    fake.setReplies({ fakes::candidateReply(brokenDocument("first")), fakes::candidateReply(brokenDocument("second")),
        fakes::candidateReply(brokenDocument("third")) });
    const auto failed = refineCV(request, firstTex, "fit it on one page", options);
    EXPECT_FALSE(failed.Success);
    EXPECT_TRUE(failed.Message.starts_with("❌ Compilation échouée après 3 tentatives.")) << failed.Message;
    // After three failed compilations, the new "_v2.tex" stays but no "_v2.pdf" is written.
    EXPECT_EQ(filesIn(outputDir()), (std::vector<std::string> { stem + ".pdf", stem + ".tex", stem + "_v2.tex" }));

    // Cancelled while pdflatex runs: nothing of this version stays.
    const ScopedEnv timeout("KESTROVA_COMPILE_TIMEOUT", "120");
    fake.setReplies({ fakes::candidateReply(cvDocument("Loop \\def\\x{\\x}\\x")) });
    CancellationToken token;
    LateCancel canceller;
    options.cancellation = &token;
    // Starts the canceller only once the compiling stage is reported, so the cancellation arrives
    // while pdflatex runs.
    onStage = [&](const GenerationStage& stage) {
        if (stage.kind == StageKind::Compiling)
            canceller.start(token);
    };
    const auto cancelled = refineCV(request, firstTex, "fit it on one page", options);
    EXPECT_TRUE(cancelled.Cancelled) << cancelled.Message;
    EXPECT_EQ(cancelled.Message, "Generation cancelled");
    // Same list as after the failure: the cancelled attempt would have been "_v3", and none of its
    // files stays.
    EXPECT_EQ(filesIn(outputDir()), (std::vector<std::string> { stem + ".pdf", stem + ".tex", stem + "_v2.tex" }));
    EXPECT_EQ(readFile(firstTex), firstTexBytes);
}

TEST_F(Refinement, ContactDetailsOfTheCurrentCvStayHomeWhenAsked)
{
    // With the privacy switch on, the details in the CV sent for a change are
    // replaced like those of the data, as written and as LaTeX escapes them.
    auto state = app.providerState();
    // With this switch on, contact details are replaced before anything is sent to the model.
    state.config.keepContactDetailsLocal = true;
    app.setProvider(state);
    // The engine is pointed at the fake again after the provider state is applied.
    app.setEngine({ std::string(apiKey), clientFor(fake) });
    request.UserData = "Name: Jane Doe\njane_doe@example.com\n+44 20 7946 0958\nAnalyst";
    fs::create_directories(outputDir());
    // Made by hand, as a timestamped CV name; its content is not a real PDF because only the .tex
    // beside it is read.
    const auto pdf = outputDir() + "/cv_kestrova_20261217_100000.pdf";
    // Only the .tex beside it is read.
    writeFile(pdf, "%PDF-1.4\n");
    // The details appear both as written and LaTeX-escaped (an underscore becomes
    // backslash-underscore, as in jane\_doe), so both forms must be replaced.
    writeFile(outputDir() + "/cv_kestrova_20261217_100000.tex",
        withTemplateRecord(cvDocument("Jane Doe \\ \\href{mailto:jane_doe@example.com}{jane\\_doe@example.com} "
                                      "\\ +44 20 7946 0958 \\ Analyst"),
            "corvel.tex"));
    // The model answers with placeholders, which must become the real details, LaTeX-escaped, in
    // the written .tex.
    fake.setReplies({ fakes::candidateReply(cvDocument("[[NAME]], Analyst, [[EMAIL_1]]")) });

    const auto result = app.RefineCV(request, pdf, "shorter");

    ASSERT_EQ(fake.requests().size(), 1u);
    const auto asked = promptOf(fake.requests().front());
    // Both the raw and the escaped spelling of each detail are checked.
    for (const std::string detail : { "Jane", "Doe", "jane_doe", "jane\\_doe", "7946" })
        EXPECT_EQ(asked.find(detail), std::string::npos) << detail << "\n" << asked;
    EXPECT_NE(asked.find("CHANGE REQUESTED: shorter"), std::string::npos);
    ASSERT_TRUE(result.Success) << result.Message;
    EXPECT_NE(readFile(withSuffix(result.PdfPath, ".tex")).find("Jane Doe, Analyst, jane\\_doe@example.com"),
        std::string::npos);
}

TEST(CvVersions, NextVersionFollowsTheHighestOfItsStem)
{
    TempDir folder;
    // Decoys: a ".log" file, "_v0", "_v05" with a leading zero, and "_v10x" do not count as
    // versions of "cv"; "other" and "cv_old" are separate stems.
    for (const auto* name : { "cv.tex", "cv.pdf", "cv_v2.pdf", "cv_v3.tex", "cv_v10x.tex", "cv_v0.tex", "cv_v05.tex",
             "cv_v9.log", "other_v7.tex", "cv_old_v12.tex" })
        writeFile(folder / name, "");
    struct Case {
        const char* given;
        const char* next;
    };
    // The highest counted version of "cv" is 3 (from cv_v3.tex; cv_v2.pdf also counts), so any
    // "cv" file leads to v4; "cv_old" has v12, so it leads to v13; a stem with no versions starts
    // at v2.
    const Case cases[] = {
        { "cv.tex", "cv_v4.tex" },
        { "cv_v2.pdf", "cv_v4.tex" },
        { "cv_v3.tex", "cv_v4.tex" },
        { "other_v7.tex", "other_v8.tex" },
        { "cv_old.tex", "cv_old_v13.tex" },
        { "fresh.tex", "fresh_v2.tex" },
        // Not a version suffix: part of the stem.
        { "cv_v10x.tex", "cv_v10x_v2.tex" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextVersionTexPath(folder / c.given), folder / c.next) << c.given;
}

TEST(CvVersions, TemplateRecordFollowsTheDocument)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> recorded;
        std::string document;
    };
    const std::string document = "\\documentclass{article}\n\\begin{document}\nx\n\\end{document}\n";
    // The record counts only on the last line, with a non-empty name and with LF or CRLF endings.
    // Stripping it adds a missing final line break; a record with an empty name is still stripped.
    const Case cases[] = {
        { "recorded", withTemplateRecord(document, "swe.tex"), "swe.tex", document },
        { "document without a last line break", withTemplateRecord("\\end{document}", "swe.tex"), "swe.tex",
            "\\end{document}\n" },
        { "Windows line ends", document + "% Kestrova template: render.tex\r\n", "render.tex", document },
        { "no record", document, std::nullopt, document },
        { "a record that is not the last line", "% Kestrova template: swe.tex\n" + document, std::nullopt,
            "% Kestrova template: swe.tex\n" + document },
        { "empty name", document + "% Kestrova template: \n", std::nullopt, document },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordedTemplate(c.text), c.recorded);
        EXPECT_EQ(withoutTemplateRecord(c.text), c.document);
    }
}

} // namespace
} // namespace kestrova::latex
