/*
 * Drives generateCV end to end against a scripted fake AI service and a real pdflatex, one
 * behaviour per test. Each test scripts the replies with fake.setReplies, calls generateCV (or the
 * bridge dispatcher, or the kestrova-cli binary), then checks the GenerateResult, the files left
 * in the output folder, the prompts the fake recorded, and the stages, pauses and notices reported
 * along the way. The fake keeps its recorded requests across the cases of a loop, so looped cases
 * read counts and prompts relative to a `before` taken just ahead of the call. Looped cases also
 * clear the output folder first, so file checks only see that case's .tex and PDF. Together the
 * tests cover the single-attempt path, the repair loop with its three-attempt limit, cut-off
 * replies, photo placement, preconditions, fixes made before compiling, rate limits and
 * cancellation.
 */
#include "latex/pipeline.hpp"

#include "latex/prompts.hpp"

#include "ai/gemini_client.hpp"
#include "app/app.hpp"
#include "app/bind_operations.hpp"
#include "bridge/dispatcher.hpp"
#include "fakes/fake_gemini.hpp"
#include "core/text.hpp"
#include "latex/generation_failures.hpp"
#include "latex/installed_packages.hpp"
#include "generation_fixture.hpp"
#include "latex_test_support.hpp"
#include "platform/process_runner.hpp"
#include "settings/paths.hpp"

#include <thread>
#include <optional>
#include <mutex>
#include <fstream>
#include <csignal>
#include <condition_variable>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace kestrova::latex {
namespace {


// The reply wraps the document in prose and a fenced latex block. The test expects the document to
// be pulled out of it, prepared and compiled on the first attempt, with one request, no repair and
// no pause.
TEST_F(Generation, FirstCompilationSucceeds)
{
    fake.setReplies({ fakes::candidateReply("Here it is:\n```latex\n" + cvDocument("Ada \u2013 Lovelace") + "```\nDone.") });
    // The two clock readings around the call bound the second the file name was stamped with. For
    // example, before = 100 and after = 101 give two candidate names, and the name on disk must be
    // one of them.
    const auto before = std::time(nullptr);

    const auto result = generateCV(request, options);

    const auto after = std::time(nullptr);
    EXPECT_TRUE(result.Success);
    EXPECT_EQ(result.Message, "✨ CV generated successfully!");
    EXPECT_EQ(result.OutputDir, outputDir());
    // The folder reported to the page is expected to be both the fixture's output folder and the
    // per-user "output" data path, so the two must not drift apart.
    EXPECT_EQ(result.OutputDir, settings::userDataPath("output"));
    // The reply left out the figure and the town of the data.
    EXPECT_EQ(result.Warnings, (std::vector<std::string> { "Figures not found in the PDF: 50" }));

    // The file is named after the local time at which it was written.
    const auto name = fs::path(texFile()).filename().string();
    std::vector<std::string> possible;
    // Each second in the inclusive window is converted to local time and passed through
    // texFileName. The name check therefore still holds when the clock ticks over during
    // generation.
    for (auto t = before; t <= after; ++t) {
        std::tm local {};
        ::localtime_r(&t, &local);
        possible.push_back(texFileName(local));
    }
    EXPECT_NE(std::find(possible.begin(), possible.end(), name), possible.end()) << name;
    // The pattern pins the stamp format independently of texFileName: eight digits of date, an
    // underscore, six digits of time, then .tex.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(cv_kestrova_\d{8}_\d{6}\.tex)"))) << name;

    // Only the PDF is expected next to the .tex. pdflatex's .log and .aux must not be left beside
    // it.
    EXPECT_TRUE(exists(sibling(".pdf")));
    EXPECT_FALSE(exists(sibling(".log")));
    EXPECT_FALSE(exists(sibling(".aux")));
    const auto prepared = readFile(texFile());
    // The en dash in the reply is expected to reach the prepared file as the LaTeX ligature --.
    // The marker line is gone because no photo was asked for.
    EXPECT_NE(prepared.find("Ada -- Lovelace"), std::string::npos) << prepared;
    EXPECT_EQ(prepared.find("PHOTO_PLACEHOLDER"), std::string::npos);

    ASSERT_EQ(fake.requests().size(), 1u);
    // The whole first prompt is compared verbatim, so any change to the generation prompt's
    // wording has to be mirrored here. With no photo requested, the prompt carries the rule that
    // drops the marker. The user data's percent sign is passed to the model unescaped.
    EXPECT_EQ(prompts()[0],
        "You are the CV expert of Kestrova.\n"
        "\n"
        "USER DATA:\n"
        "Ada Lovelace, 50% analyst\nLondon\n"
        "\n"
        "TARGET POSITION: Engineer\n"
        "ADDITIONAL INSTRUCTIONS: Be brief\n"
        "\n"
        "LATEX TEMPLATE SOURCE:\n"
            + templateText + "\n"
        "\n"
        "If the template contains %% PHOTO_PLACEHOLDER, replace it with an empty line.\n"
        "\n"
        "STRICT TECHNICAL RULES:\n"
        "- Return ONLY the raw LaTeX code, no markdown or explanation.\n"
        "- Start with \\documentclass and end with \\end{document}.\n"
        "- Fill ALL sections with the provided user data.\n"
        "- Escape special LaTeX characters (&, %, $$, #, _).\n"
        "- Use standard dashes (- or --) for date ranges.\n"
        "- Do not invent any information not present in the user data.\n"
        "\n"
        "COMPILATION:\n"
        "- The document is compiled with pdflatex (not XeLaTeX or LuaLaTeX), with the font encodings OT1: write "
        "characters these fonts cannot set (emoji, symbols, other scripts) with LaTeX commands or leave them out.\n"
        "- Load only the template's packages (graphicx); no other \\usepackage, no icon package.\n"
        "- The CV must fit on two pages at most.");
    // pauses records waits between attempts. None is expected when the first compilation succeeds.
    EXPECT_TRUE(pauses.empty());
    // The stage texts form the progress the page and the command line show. A success in one
    // attempt reports exactly these four, in order.
    EXPECT_EQ(stages,
        (std::vector<std::string> { "Asking the AI engine…", "Preparing the document…", "Compiling (attempt 1/3)…", "Checking the result…" }));
}

TEST_F(Generation, FailedCompilationIsRepaired)
{
    const auto broken = brokenDocument("first");
    // The second reply uses typographic double quotes. The prepared file is expected to hold them
    // as the TeX pair `` and ''.
    fake.setReplies({ fakes::candidateReply(broken), fakes::candidateReply(cvDocument("Repaired \u201CCV\u201D")) });

    const auto result = generateCV(request, options);

    EXPECT_TRUE(result.Success) << result.Message;
    EXPECT_EQ(result.OutputDir, outputDir());
    ASSERT_EQ(fake.requests().size(), 2u);
    // The repair carries the digest and the document exactly as the client
    // returned it (cut at \end{document}), marker included, not the prepared
    // file; then the user's data and the rules of the generation.
    EXPECT_EQ(prompts()[1],
        "The following LaTeX code failed to compile.\n"
        "\n"
        "ERROR:\n"
            + brokenDigest("first") + "\n"
        "\n"
        "FAULTY CODE:\n"
            + broken.substr(0, broken.size() - 1) + "\n"
        "\n"
        "Fix ONLY the compilation error. Keep the same content and structure.\n"
        "Return ONLY the fixed LaTeX code, no markdown.\n"
            + prompts()[1].substr(prompts()[1].find("Fix every error listed above")));
    // Comparing against repairPromptWithContext, built from the same digest, code, data, goal,
    // instructions and template, ties the prompt builder to the literal head checked just above.
    EXPECT_EQ(prompts()[1],
        repairPromptWithContext(brokenDigest("first"), broken.substr(0, broken.size() - 1), request.UserData,
            "Engineer", "Be brief", templateText, false));
    // One two-second pause is expected between the failed first attempt and the second
    // compilation.
    EXPECT_EQ(pauses, (std::vector<std::chrono::seconds> { std::chrono::seconds(2) }));
    EXPECT_EQ(stages,
        (std::vector<std::string> { "Asking the AI engine…", "Preparing the document…", "Compiling (attempt 1/3)…", "Repairing…",
            "Compiling (attempt 2/3)…", "Checking the result…" }));
    EXPECT_NE(readFile(texFile()).find("Repaired ``CV''"), std::string::npos);
    EXPECT_TRUE(exists(sibling(".pdf")));
    EXPECT_FALSE(exists(sibling(".log")));
}

TEST_F(Generation, RepairRequestCarriesEveryErrorAndTheUserData)
{
    // A reply with several faults the checker cannot mend (commands nothing
    // defines): the repair request names each with its line, and carries the
    // data the document must show.
    const auto faulty = cvDocument("Ada Lovelace \\faEnvelope{} ada@example.com\n\nUptime \\cvuptime{99}\n\nR\\&D");
    // The second reply contains the data's name, the escaped figure 50 and the town, so the check
    // of the PDF finds nothing missing.
    fake.setReplies({ fakes::candidateReply(faulty), fakes::candidateReply(cvDocument("Ada Lovelace, 50\\% analyst, London")) });

    const auto result = generateCV(request, options);

    EXPECT_TRUE(result.Success) << result.Message;
    // gtest evaluates the streamed message only when the check fails. front() is therefore called
    // only on a vector that is not empty.
    EXPECT_TRUE(result.Warnings.empty()) << result.Warnings.front();
    ASSERT_EQ(fake.requests().size(), 2u);
    const auto repair = prompts()[1];
    EXPECT_NE(repair.find("ERROR:\n"
                          "! Undefined control sequence.\n"
                          "l.6 Ada Lovelace \\faEnvelope\n"
                          "! Undefined control sequence.\n"
                          "l.8 Uptime \\cvuptime\n"
                          "Undefined commands: \\faEnvelope (line 6), \\cvuptime (line 8).\n\nFAULTY CODE:\n"),
        std::string::npos)
        << repair;
    // pdflatex's closing "Fatal error occurred" line is expected to be kept out of the digest, so
    // only the specific errors reach the model.
    EXPECT_EQ(repair.find("Fatal error occurred"), std::string::npos);
    // Besides the errors, the repair prompt must carry the user data and the target position, so
    // the model can restore content it dropped.
    EXPECT_NE(repair.find("\nUSER DATA:\nAda Lovelace, 50% analyst\nLondon\n\nTARGET POSITION: Engineer\n"), std::string::npos)
        << repair;
    EXPECT_NE(repair.find("\nSTRICT TECHNICAL RULES:\n"), std::string::npos);
    // Only one run of pdflatex per failed attempt leaves the scratch folder:
    // nothing of the diagnostic pass is taken for a result.
    EXPECT_EQ(stages,
        (std::vector<std::string> { "Asking the AI engine…", "Preparing the document…", "Compiling (attempt 1/3)…", "Repairing…",
            "Compiling (attempt 2/3)…", "Checking the result…" }));
}

TEST_F(Generation, SuccessCarriesWhatTheCheckOfThePdfFound)
{
    // The data now holds a name, an e-mail address and an employer with years. The reply shows the
    // template's sample name instead, along with a figure of its own.
    request.UserData = "Ada Lovelace\nada@example.org\nAnalyst at Babbage & Co, 2019 - 2021";
    fake.setReplies({ fakes::candidateReply(cvDocument("L\u00e9a Marchetti\\\\ Analyst, 2019--2021, 35\\% faster")) });
    // The template's sample person, as the installed templates name theirs.
    writeFile(working / "templates/corvel.tex",
        cvDocument("\\newcommand{\\cvname}[1]{#1}\n\\section*{Profile}\n\\cvname{L\u00e9a Marchetti}"));

    const auto result = generateCV(request, options);

    EXPECT_TRUE(result.Success) << result.Message;
    EXPECT_EQ(result.Message, "✨ CV generated successfully!");
    // Warnings are expected in this fixed order: name, e-mail, employer, leftover sample text,
    // then figures. The years 2019 and 2021 appear in both the data and the PDF, so they raise
    // nothing. Only 35 is reported, because it is absent from the data.
    EXPECT_EQ(result.Warnings,
        (std::vector<std::string> {
            "Name not found in the PDF: Ada Lovelace",
            "E-mail not found in the PDF: ada@example.org",
            "Employer not found in the PDF: Babbage & Co",
            "Sample text of the template still in the PDF: \u201CL\u00e9a Marchetti\u201D",
            "Figures in the PDF that are not in your data: 35",
        }));
    // The serialised result is expected to carry the warnings under the key "warnings", in the
    // same order.
    const auto json = dumpJson(Json(result));
    EXPECT_NE(json.find(R"("warnings":["Name not found in the PDF: Ada Lovelace",)"), std::string::npos) << json;
}

TEST_F(Generation, ThreeFailedCompilationsEndTheGeneration)
{
    // A fourth reply is scripted but must never be requested. Three attempts are the limit.
    fake.setReplies({ fakes::candidateReply(brokenDocument("first")), fakes::candidateReply(brokenDocument("second")),
        fakes::candidateReply(brokenDocument("third")), fakes::candidateReply(cvDocument("never asked")) });

    const auto result = generateCV(request, options);

    EXPECT_FALSE(result.Success);
    // The failure message carries the digest of the last attempt, not the first. It ends with the
    // folder where the .tex was kept.
    EXPECT_EQ(result.Message,
        "❌ Compilation échouée après 3 tentatives.\n"
        "\n"
        "Erreur LaTeX:\n"
            + brokenDigest("third") + "\n"
        "\n"
        "Le fichier .tex est disponible dans "
            + outputDir());
    // The folder button opens the folder that holds the .tex file.
    EXPECT_EQ(result.OutputDir, outputDir());
    EXPECT_TRUE(result.Warnings.empty());
    // Three requests (the generation and two repairs) and two pauses are expected. No pause
    // follows the third failure, because no further compilation comes.
    EXPECT_EQ(fake.requests().size(), 3u);
    EXPECT_EQ(pauses.size(), 2u);
    EXPECT_NE(prompts()[2].find(brokenDigest("second")), std::string::npos);
    // The kept .tex is the one prepared from the third reply.
    EXPECT_NE(readFile(texFile()).find("\\PackageError{third}"), std::string::npos);
    // The log stays in the compilation's scratch folder.
    EXPECT_FALSE(exists(sibling(".log")));
    EXPECT_FALSE(exists(sibling(".pdf")));
}

TEST_F(Generation, FailedRepairRequestEndsTheLoopAtOnce)
{
    // The repair request itself fails with a 400 error from the service, which ends the loop at
    // once instead of counting as another attempt.
    fake.setReplies({ fakes::candidateReply(brokenDocument("first")), apiError(400, "INVALID_ARGUMENT", "bad request") });

    const auto result = generateCV(request, options);

    EXPECT_FALSE(result.Success);
    // The count is 1 because only one compilation ran before the repair request failed.
    EXPECT_EQ(result.Message,
        "❌ Compilation échouée après 1 tentatives.\n\nErreur LaTeX:\n" + brokenDigest("first")
            + "\n\nLe fichier .tex est disponible dans " + outputDir());
    EXPECT_EQ(result.OutputDir, outputDir());
    EXPECT_EQ(fake.requests().size(), 2u);
    // No pause is expected, so the two-second wait seen in the repaired case comes only after a
    // repair reply arrives.
    EXPECT_TRUE(pauses.empty());
    // The file is as prepared for the first compilation.
    const auto prepared = readFile(texFile());
    EXPECT_NE(prepared.find("\\PackageError{first}"), std::string::npos);
    EXPECT_EQ(prepared.find("PHOTO_PLACEHOLDER"), std::string::npos);
}

TEST_F(Generation, ReplyThatNeverEndsIsStoppedAndRepaired)
{
    // The compile time limit is lowered to three seconds for this test only. The self-expanding
    // macro in the reply makes pdflatex loop until it is stopped.
    const ScopedEnv threeSeconds("KESTROVA_COMPILE_TIMEOUT", "3");
    fake.setReplies({ fakes::candidateReply(cvDocument("Loop \\def\\x{\\x}\\x")), fakes::candidateReply(cvDocument("Fixed")) });

    const auto result = generateCV(request, options);

    EXPECT_TRUE(result.Success) << result.Message;
    ASSERT_EQ(fake.requests().size(), 2u);
    // The timeout is expected to be reported to the model as the error of the attempt, in place of
    // a log digest, so it goes through the same repair path.
    EXPECT_NE(prompts()[1].find("\npdflatex timed out after 3 s and was stopped\n\nFAULTY CODE:\n"), std::string::npos)
        << prompts()[1];
}

TEST_F(Generation, PhotoRuleAndPhotoFollowTheRequest)
{
    // The rule that keeps the marker. It must appear exactly when the photo is actually placed.
    const std::string keepRule = "\n\nIMPORTANT: The template contains %% PHOTO_PLACEHOLDER. Keep this marker EXACTLY as-is. "
                                 "Do NOT generate the photo command.\n\n";
    // The rule that drops the marker. It appears in every other case.
    const std::string dropRule = "\n\nIf the template contains %% PHOTO_PLACEHOLDER, replace it with an empty line.\n\n";
    struct Case {
        const char* name;
        bool withPhoto;
        bool photoPath;
        bool photoPlaced;
    };
    // A photo is placed only when the switch is on and a path is given. Either one alone yields
    // the drop rule and no photo file.
    const Case cases[] = {
        { "photo wanted", true, true, true },
        { "switch on, no path", true, false, false },
        { "path set, switch off", false, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the output folder between cases keeps an earlier case's .tex or photo copy from
        // satisfying this case's checks.
        fs::remove_all(outputDir());
        fake.setReplies({ fakes::candidateReply(cvDocument("Ada")) });
        // Requests accumulate over the cases, so this case's prompt sits at index `before`.
        const auto before = fake.requests().size();
        request.WithPhoto = c.withPhoto;
        request.PhotoPath = c.photoPath ? working / "photos/Me.PNG" : "";

        const auto result = generateCV(request, options);

        ASSERT_TRUE(result.Success) << result.Message;
        const auto prompt = prompts().at(before);
        EXPECT_NE(prompt.find(c.photoPlaced ? keepRule : dropRule), std::string::npos);
        EXPECT_EQ(prompt.find(c.photoPlaced ? dropRule : keepRule), std::string::npos);
        const auto prepared = readFile(texFile());
        // The placed call names the fixed copy cv_photo_profile.png, even though the source file
        // is Me.PNG with an upper-case extension.
        EXPECT_EQ(prepared.find("\n\\cvphoto{cv_photo_profile.png}\n") != std::string::npos, c.photoPlaced) << prepared;
        EXPECT_EQ(exists(outputDir() + "/cv_photo_profile.png"), c.photoPlaced);
        EXPECT_EQ(prepared.find("PHOTO_PLACEHOLDER"), std::string::npos);
    }
}

TEST_F(Generation, ChecksItsPreconditionsInOrder)
{
    // An empty folder stands for a machine without TeX: the home and TeX Live roots point into it,
    // and there are no system candidates to search.
    TempDir emptyBin;
    DiscoveryOptions nowhere;
    nowhere.roots.home = emptyBin.path();
    nowhere.roots.texLiveRoot = emptyBin / "texlive";
    nowhere.roots.systemCandidates = {};
    // The URL variable is unset while the cases run, so the expected noPdflatex text does not
    // depend on the caller's environment.
    const ScopedEnv url("KESTROVA_MIKTEX_URL", std::nullopt);
    const std::string noPdflatex = "❌ pdflatex not found — install MiKTeX from https://miktex.org/download";
    const std::string notInstalled = "not one of the installed templates";

    struct Case {
        const char* name;
        bool key;
        bool pdflatex;
        std::string userData;
        std::string templateName;
        std::string expected;
    };
    // Each case breaks several preconditions at once. The message names only the first one in the
    // order key, pdflatex, data, template. For example, "no pdflatex and no data" reports
    // pdflatex, which shows it is checked before the data. The white-space case includes a
    // no-break space, which also counts as empty. Names that look like paths are refused as not
    // installed. An installable catalogue name whose file is absent fails when the file is opened.
    const Case cases[] = {
        { "no key and no pdflatex", false, false, "", "", "❌ API key missing — configure it in the Settings tab" },
        { "no pdflatex and no data", true, false, "", "", noPdflatex },
        { "white space only", true, true, " \n\t\u00A0\r\n", "", "❌ No user data — import a file or fill in the form" },
        { "no template", true, true, "data", "", "❌ No template selected" },
        { "three spaces", true, true, "data", "   ", "❌ Template '   ' not found: " + notInstalled },
        { "parent folder", true, true, "data", "../corvel.tex", "❌ Template '../corvel.tex' not found: " + notInstalled },
        { "path inside templates", true, true, "data", "templates/corvel.tex",
            "❌ Template 'templates/corvel.tex' not found: " + notInstalled },
        { "absolute path", true, true, "data", "/etc/passwd", "❌ Template '/etc/passwd' not found: " + notInstalled },
        { "two dots", true, true, "data", "..", "❌ Template '..' not found: " + notInstalled },
        { "catalogue name not installed", true, true, "data", "elegant.tex",
            "❌ Template 'elegant.tex' not found: open templates/elegant.tex: No such file or directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir bin;
        // With pdflatex absent, both PATH (an empty temporary folder) and the discovery roots must
        // hide it, or one of them would still find a pdflatex.
        const ScopedEnv path("PATH", c.pdflatex ? std::getenv("PATH") : bin.path());
        GenerationOptions caseOptions = options;
        if (!c.key)
            caseOptions.engine = [] { return GenerationEngine {}; };
        if (!c.pdflatex)
            caseOptions.discovery = nowhere;
        GenerateRequest caseRequest = request;
        caseRequest.UserData = c.userData;
        caseRequest.TemplateName = c.templateName;

        const auto result = generateCV(caseRequest, caseOptions);

        EXPECT_FALSE(result.Success);
        EXPECT_EQ(result.Message, c.expected);
        // Every one of these refusals comes before the output folder is made, so no folder is
        // offered to the page.
        EXPECT_EQ(result.OutputDir, "");
    }
    // Across all cases no request reaches the service and no output folder is created.
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_FALSE(exists(outputDir()));
}

TEST_F(Generation, FailuresBeforeTheFirstCompilation)
{
    struct Case {
        const char* name;
        fakes::FakeReply reply;
        // Prepares the per-user data folder so that the step fails.
        std::function<void()> spoil;
        std::string expected;
    };
    const Case cases[] = {
        { "the model refuses", apiError(403, "PERMISSION_DENIED", "API key not valid"), [] { },
            "❌ AI Engine error: AI engine API error [403 PERMISSION_DENIED]: API key not valid" },
        { "the output folder cannot be made", fakes::candidateReply(cvDocument("Ada")),
            [this] { writeFile(dataHome / "Kestrova/output", "a file"); },
            "❌ Failed to create output directory: mkdir " + outputDir() + ": Not a directory" },
        { "the .tex file cannot be written", fakes::candidateReply(cvDocument("Ada")),
            [this] {
                // Folders under every name the next seconds can give.
                for (auto t = std::time(nullptr); t < std::time(nullptr) + 30; ++t) {
                    std::tm local {};
                    ::localtime_r(&t, &local);
                    // Directories are created under every .tex name the next 30 seconds can stamp.
                    // The final rename onto one of them then fails with "Is a directory", whatever
                    // second the generation lands in.
                    fs::create_directories(outputDir() + "/" + texFileName(local));
                }
            },
            "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole per-user Kestrova folder is removed so that each case's spoil step starts from
        // nothing.
        fs::remove_all(dataHome / "Kestrova");
        fake.setReplies({ c.reply });
        c.spoil();

        const auto result = generateCV(request, options);

        EXPECT_FALSE(result.Success);
        // The rename case has no fixed message, because the stamp varies. An empty expected text
        // selects the prefix and suffix checks instead.
        if (c.expected.empty()) {
            // The folder exists: the page may open it.
            EXPECT_EQ(result.OutputDir, outputDir());
            EXPECT_TRUE(result.Message.starts_with("❌ Failed to write .tex file: rename " + outputDir() + "/cv_kestrova_"))
                << result.Message;
            EXPECT_TRUE(result.Message.ends_with(".tex: Is a directory")) << result.Message;
        } else {
            EXPECT_EQ(result.OutputDir, "");
            EXPECT_EQ(result.Message, c.expected);
        }
    }
}

TEST_F(Generation, KeySavedMeanwhileServesTheRepair)
{
    // A second fake service, with its own reply, stands behind the key the user saves during
    // generation.
    fakes::FakeGemini second({ fakes::candidateReply(cvDocument("From the new key")) });
    ASSERT_TRUE(second.start());
    fake.setReplies({ fakes::candidateReply(brokenDocument("first")) });
    // The user saves another key while the first request is on its way.
    fake.onRequest([this, &second](const fakes::RecordedRequest&) {
        // The engine is swapped while the first request is in flight. The repair request that
        // follows is expected to use the new engine instead of the one read at the start.
        app.setEngine({ "AIzaSecondKey-0123456789abcdef", clientFor(second) });
    });

    const auto result = generateCV(request, options);

    EXPECT_TRUE(result.Success) << result.Message;
    EXPECT_EQ(fake.requests().size(), 1u);
    ASSERT_EQ(second.requests().size(), 1u);
    // The one request that reaches the second service is the repair, so the first generation
    // request stayed with the first key.
    EXPECT_TRUE(promptOf(second.requests()[0]).starts_with("The following LaTeX code failed to compile."));
}

TEST_F(Generation, BoundOperationsAnswerThroughTheDispatcher)
{
    fake.setReplies({ fakes::candidateReply(cvDocument("Ada Lovelace, 50\\% analyst, London")) });
    bridge::Dispatcher dispatcher;
    bindOperations(dispatcher, app);

    const auto templates = dispatcher.invoke("GetTemplates", "[]");
    ASSERT_TRUE(templates.resolved) << templates.payload;
    // The template list is expected as JSON objects with file, label and preview fields, derived
    // from the one installed file.
    EXPECT_EQ(templates.payload, R"([{"file":"corvel.tex","label":"Corvel","preview":""}])");

    // The request is passed as a one-element JSON array of arguments. The payload must equal the
    // serialised result, with the PDF path next to the .tex.
    const auto generated = dispatcher.invoke("GenerateCV", dumpJson(Json::array({ Json(request) })));
    ASSERT_TRUE(generated.resolved) << generated.payload;
    EXPECT_EQ(generated.payload,
        dumpJson(Json(GenerateResult { .Success = true, .Message = "✨ CV generated successfully!", .OutputDir = outputDir(),
            .Warnings = {}, .Cancelled = false, .PdfPath = sibling(".pdf") })));

    // Without a key the call still resolves, with the failure inside the result.
    App keyless;
    bridge::Dispatcher keylessDispatcher;
    bindOperations(keylessDispatcher, keyless);
    const auto refused = keylessDispatcher.invoke("GenerateCV", R"([{"userData":"x","templateName":"corvel.tex"}])");
    ASSERT_TRUE(refused.resolved);
    // The serialised keys are camelCase, and an empty warnings list still appears as [].
    EXPECT_EQ(refused.payload,
        R"({"success":false,"message":"❌ API key missing — configure it in the Settings tab","outputDir":"","warnings":[],"cancelled":false,"pdfPath":""})");

    fs::remove_all(working / "templates");
    const auto none = dispatcher.invoke("GetTemplates", "[]");
    // Without a templates folder, GetTemplates is expected to reject the call, unlike GenerateCV,
    // which resolves with a failed result.
    EXPECT_FALSE(none.resolved);
    EXPECT_EQ(none.payload, "no templates found in the 'templates/' folder — check your installation");
}

TEST_F(Generation, CommandLineGeneratesAPdf)
{
    fake.setReplies({ fakes::candidateReply(cvDocument("Ada Lovelace from the command line, Analyst")) });
    writeFile(working / "cv.txt", "Ada Lovelace\nAnalyst");
    platform::ProcessRequest run;
    run.program = KESTROVA_BINARY_DIR "/kestrova-cli";
    run.arguments = { "generate", "--data", working / "cv.txt", "--goal", "Engineer", "--template", "corvel.tex", "--photo",
        working / "photos/Me.PNG" };
    run.workingDirectory = working.path();
    // The key, the service URL and XDG_DATA_HOME are passed to the child process. This makes it
    // talk to the fake and write into the same data folder that outputDir() names.
    run.extraEnvironment = { { "GEMINI_API_KEY", std::string(apiKey) }, { "KESTROVA_GEMINI_URL", fake.url() },
        { "XDG_DATA_HOME", dataHome.path() } };
    run.timeLimit = std::chrono::seconds(120);

    const auto outcome = platform::runProcess(run);

    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(outcome->exitStatus, 0) << outcome->output;
    // Standard output is expected to hold one line per stage, then the result as one JSON line.
    EXPECT_EQ(outcome->output,
        "Asking the AI engine…\nPreparing the document…\nCompiling (attempt 1/3)…\nChecking the result…\n"
            + dumpJson(Json(GenerateResult { .Success = true, .Message = "✨ CV generated successfully!", .OutputDir = outputDir(),
                .Warnings = {}, .Cancelled = false, .PdfPath = sibling(".pdf") }))
            + "\n");
    EXPECT_TRUE(exists(sibling(".pdf")));
    // The --photo argument turns the photo on, so the prepared file carries the fixed photo call.
    EXPECT_NE(readFile(texFile()).find("\\cvphoto{cv_photo_profile.png}"), std::string::npos);
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_NE(promptOf(fake.requests()[0]).find("USER DATA:\nAda Lovelace\nAnalyst\n\nTARGET POSITION: Engineer\n"),
        std::string::npos);
}

// The replies of fast models: prose around the code, characters and packages
// pdflatex stops on. What can be fixed without the model is fixed before the
// first compilation.
TEST_F(Generation, RepliesFixedBeforeTheFirstCompilation)
{
    // The icon case depends on fontawesome5 being absent from the TeX installation, so the test
    // stops early if kpsewhich finds it.
    ASSERT_FALSE(isPackageInstalled("fontawesome5", "kpsewhich")) << "the icon case needs a TeX without fontawesome5";
    // The icon reply loads fontawesome5 right after graphicx, as a model would add it.
    const auto withIcons = replaceAll(cvDocument("\\faEnvelope\\ ada@example.org \\faPhone{} 123"), "\\usepackage{graphicx}",
        "\\usepackage{graphicx}\n\\usepackage{fontawesome5}");
    struct Case {
        const char* name;
        std::string reply;
        std::string expectedText;
        std::vector<std::string> notices;
    };
    // Each reply must compile on the first attempt after the fixes made before compiling. For
    // example, the special-character body has exactly six unescaped characters: the % in 99.9%, #
    // in C#, & in R&D, _ in cost_center, $ in US$ and ~ in ~/. That gives the notice its count of
    // 6. In the font case, narrow and normal no-break spaces become ~, the arrow becomes a math
    // command, and the emoji is dropped and named in the notice.
    const Case cases[] = {
        { "prose that echoes the rules before the code",
            "I will start with \\documentclass and end with \\end{document}, as asked.\n\n" + cvDocument("Ada Lovelace") + "\nAnything else?",
            "\nAda Lovelace\n", {} },
        { "special characters in the content", cvDocument("Uptime 99.9% for C# at R&D on cost_center, US$ 40k, ~/dotfiles"),
            "Uptime 99.9\\% for C\\# at R\\&D on cost\\_center, US\\$ 40k, \\textasciitilde{}/dotfiles",
            { "Escaped 6 special characters (% # & _ $ ~) in the text so that they print as written." } },
        { "characters the fonts cannot print", cvDocument("Prix\u202F: 5\u00A0\u20AC \u2192 Go \U0001F680"),
            "Prix~: 5~\u20AC \\ensuremath{\\rightarrow} Go ",
            { "Characters the template's fonts cannot print were left out: \U0001F680." } },
        { "an icon package that is not installed", withIcons, "\\ ada@example.org  123",
            { "The LaTeX package fontawesome5 is not installed: it was removed, with its commands \\faEnvelope, \\faPhone." } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(outputDir());
        // stages accumulates over calls, so it is cleared to compare only this case's stages.
        stages.clear();
        fake.setReplies({ fakes::candidateReply(c.reply) });
        const auto before = fake.requests().size();

        const auto result = generateCV(request, options);

        EXPECT_TRUE(result.Success) << result.Message;
        EXPECT_EQ(fake.requests().size(), before + 1);
        EXPECT_EQ(stages,
        (std::vector<std::string> { "Asking the AI engine…", "Preparing the document…", "Compiling (attempt 1/3)…", "Checking the result…" }));
        EXPECT_TRUE(exists(sibling(".pdf")));
        const auto prepared = readFile(texFile());
        EXPECT_TRUE(prepared.starts_with("\\documentclass{article}\n")) << prepared;
        EXPECT_NE(prepared.find(c.expectedText), std::string::npos) << prepared;
        // In every case, including the icon one, no trace of the uninstalled package may remain.
        EXPECT_EQ(prepared.find("fontawesome5"), std::string::npos);
        EXPECT_EQ(notices, c.notices);
    }
}

TEST_F(Generation, CutReplyIsAskedForAgainNotRepaired)
{
    const auto whole = cvDocument("Ada Lovelace, analyst");
    // The cut falls inside the body, before "analyst", so the fragment lacks \end{document} as
    // well as being flagged MAX_TOKENS.
    const auto cut = whole.substr(0, whole.find("analyst"));
    fake.setReplies({ fakes::candidateReply("```latex\n" + cut, "MAX_TOKENS"), fakes::candidateReply(whole) });

    const auto result = generateCV(request, options);

    EXPECT_TRUE(result.Success) << result.Message;
    ASSERT_EQ(fake.requests().size(), 2u);
    // The second request is the original prompt, not a repair, because a cut-off reply has no
    // compile error to fix.
    EXPECT_EQ(prompts()[1], prompts()[0]);
    // There is no "Compiling (attempt 1/3)" stage, yet the next compilation is attempt 2. The cut
    // reply used up an attempt without being compiled.
    EXPECT_EQ(stages,
        (std::vector<std::string> { "Asking the AI engine…", "Preparing the document…", "Asking the AI engine…",
            "Compiling (attempt 2/3)…", "Checking the result…" }));
    EXPECT_TRUE(pauses.empty());
    EXPECT_NE(readFile(texFile()).find("Ada Lovelace, analyst"), std::string::npos);
}

TEST_F(Generation, CutRepliesAreNeverASuccess)
{
    struct Case {
        const char* name;
        fakes::FakeReply reply;
        std::string reason;
    };
    const auto whole = cvDocument("Ada Lovelace, analyst");
    // Either signal alone marks a reply as cut. A whole document is still refused when the service
    // reports MAX_TOKENS, and an empty finish reason is still refused when \end{document} is
    // missing.
    const Case cases[] = {
        { "the service says the output limit stopped it", fakes::candidateReply(whole, "MAX_TOKENS"),
            "the AI service stopped the reply early (MAX_TOKENS)" },
        { "the document has no end", fakes::candidateReply(whole.substr(0, whole.find("\\end{document}")), ""),
            "the reply has no \\end{document}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(outputDir());
        fake.setReplies({ c.reply });
        const auto before = fake.requests().size();

        const auto result = generateCV(request, options);

        EXPECT_FALSE(result.Success);
        EXPECT_EQ(result.Message, truncatedReplyMessage(3, c.reason));
        // One scripted reply and three expected requests: every attempt is spent asking again, and
        // none produces a PDF.
        EXPECT_EQ(fake.requests().size(), before + 3);
        EXPECT_FALSE(exists(sibling(".pdf")));
    }
    EXPECT_EQ(truncatedReplyMessage(3, "the reply has no \\end{document}"),
        "❌ The AI engine's reply was incomplete after 3 attempts: the reply has no \\end{document}.\n\n"
        "No CV is made from a cut-off document: try again, or shorten the data or the instructions.");
}

TEST_F(Generation, WantedPhotoIsPlacedWhateverTheModelDidWithTheMarker)
{
    request.WithPhoto = true;
    request.PhotoPath = working / "photos/Me.PNG";
    const auto withoutMarker = replaceAll(cvDocument("Ada"), "%% PHOTO_PLACEHOLDER\n", "");
    struct Case {
        const char* name;
        std::string reply;
    };
    // Whether the model drops the marker, calls the photo macro with another file, or does both,
    // the prepared file must end up with one call to the fixed photo copy.
    const Case cases[] = {
        { "marker dropped", withoutMarker },
        { "a call with another file name", replaceAll(withoutMarker, "Ada", "\\cvphoto{photo.jpg}\nAda") },
        { "marker kept and a call of its own", replaceAll(cvDocument("Ada"), "Ada", "Ada \\cvphoto{me.png}") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(outputDir());
        fake.setReplies({ fakes::candidateReply(c.reply) });

        const auto result = generateCV(request, options);

        EXPECT_TRUE(result.Success) << result.Message;
        const auto prepared = readFile(texFile());
        // The placed call is expected directly after \begin{document}, where the template's marker
        // stood.
        EXPECT_NE(prepared.find("\\begin{document}\n\\cvphoto{cv_photo_profile.png}\n"), std::string::npos) << prepared;
        // Searching again from one past the first fixed call finds no other \cvphoto. A call the
        // model made itself therefore does not survive next to the placed one.
        EXPECT_EQ(prepared.find("\\cvphoto{", prepared.find("\\cvphoto{cv_photo_profile.png}") + 1), std::string::npos) << prepared;
        EXPECT_TRUE(exists(outputDir() + "/cv_photo_profile.png"));
        EXPECT_TRUE(exists(sibling(".pdf")));
    }
}

TEST_F(Generation, PhotoWithoutAPlaceIsNeverASuccess)
{
    // The marker stands inside a box the model's documents leave out.
    writeFile(working / "templates/corvel.tex",
        replaceAll(cvDocument("Body"), "%% PHOTO_PLACEHOLDER\n", "\\begin{center}\n%% PHOTO_PLACEHOLDER\n\\end{center}\n"));
    request.WithPhoto = true;
    request.PhotoPath = working / "photos/Me.PNG";
    fake.setReplies({ fakes::candidateReply(replaceAll(cvDocument("Ada"), "%% PHOTO_PLACEHOLDER\n", "")) });

    const auto result = generateCV(request, options);

    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Message, photoNotPlacedMessage(3));
    EXPECT_EQ(result.Message, "❌ The photo could not be placed after 3 attempts: the generated document lost the template's place for it.");
    ASSERT_EQ(fake.requests().size(), 3u);
    // Each of the three attempts re-sends the original prompt, as in the cut-reply case, not a
    // repair.
    EXPECT_EQ(prompts()[2], prompts()[0]);
    EXPECT_FALSE(exists(sibling(".pdf")));
    // The notice is reported once, even though three attempts failed on the photo.
    EXPECT_EQ(notices, (std::vector<std::string> { "The photo could not be placed: the document lost the template's place for it." }));
}

TEST_F(Generation, UnreadablePhotoEndsTheGenerationBeforeTheModel)
{
    request.WithPhoto = true;
    // The photo file does not exist, and the failure must come before any request, so no model
    // time is spent.
    request.PhotoPath = working / "photos/missing.png";

    const auto result = generateCV(request, options);

    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Message, "❌ The photo cannot be read: " + request.PhotoPath + ": No such file or directory");
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(Generation, RateLimitedRequestReportsItsWait)
{
    // The first request is answered with 429, and the retry succeeds.
    fake.setReplies({ apiError(429, "RESOURCE_EXHAUSTED", "quota"), fakes::candidateReply(cvDocument("Ada")) });
    std::vector<std::chrono::seconds> clientPauses;
    ai::GeminiClient::Options clientOptions;
    clientOptions.serviceUrl = fake.url();
    // The injected pause records the wait instead of sleeping, so the test sees the 45 seconds
    // without waiting them.
    clientOptions.pause = [&clientPauses](std::chrono::seconds wait) { clientPauses.push_back(wait); };
    app.setEngine({ std::string(apiKey), std::make_shared<const ai::GeminiClient>(std::string(apiKey), clientOptions) });

    const auto result = generateCV(request, options);

    EXPECT_TRUE(result.Success) << result.Message;
    EXPECT_EQ(clientPauses, (std::vector<std::chrono::seconds> { std::chrono::seconds(45) }));
    // The rate-limit wait appears as its own stage between asking and preparing, with its length
    // in seconds.
    EXPECT_EQ(stages,
        (std::vector<std::string> { "Asking the AI engine…", "Waiting 45 s for the service (rate limit)…",
            "Preparing the document…", "Compiling (attempt 1/3)…", "Checking the result…" }));
}


TEST_F(Generation, CancelStopsEveryStageAndRemovesOnlyThisGenerationsFiles)
{
    using namespace std::chrono_literals;
    // pdflatex runs until it is killed; the service answers after half a minute.
    const auto endless = fakes::candidateReply(cvDocument("Loop \\def\\x{\\x}\\x"));
    // The slow reply is held back for 30 seconds, well beyond the 15-second bound checked below.
    auto slow = fakes::candidateReply(cvDocument("Ada"));
    slow.delayMs = 30000;
    struct Case {
        const char* name;
        std::vector<fakes::FakeReply> replies;
        StageKind cancelAt;
        std::size_t requests;
    };
    // Each case cancels once the named stage is reported. The 429 case reaches the client's real
    // rate-limit wait, which cancellation must also cut short.
    const Case cases[] = {
        { "during the model request", { slow }, StageKind::Asking, 1 },
        { "during pdflatex", { endless }, StageKind::Compiling, 1 },
        { "during the rate-limit pause", { apiError(429, "RESOURCE_EXHAUSTED", "quota") }, StageKind::Waiting, 1 },
    };
    TempDir scratchBase;
    // TMPDIR points the compilation's scratch folders into scratchBase. The test can then check
    // that cancelling leaves neither a folder nor a running process there.
    const ScopedEnv tmp("TMPDIR", scratchBase.path());
    // The compile limit is raised to two minutes, so only cancellation can end the endless
    // pdflatex run within the time bound.
    const ScopedEnv timeout("KESTROVA_COMPILE_TIMEOUT", "120");
    fs::create_directories(outputDir());
    // These files stand for an earlier generation. They are rewritten for each case and must come
    // through every cancellation unchanged.
    const auto earlier = outputDir() + "/cv_kestrova_20200101_000000.tex";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(earlier, "an earlier generation");
        writeFile(outputDir() + "/cv_kestrova_20200101_000000.pdf", "its PDF");
        fake.setReplies(c.replies);
        const auto before = fake.requests().size();
        // The client waits for real, as in the product, so the pause must end early.
        ai::GeminiClient::Options clientOptions;
        clientOptions.serviceUrl = fake.url();
        app.setEngine({ std::string(apiKey), std::make_shared<const ai::GeminiClient>(std::string(apiKey), clientOptions) });
        CancellationToken token;
        LateCancel canceller;
        options.cancellation = &token;
        stages.clear();
        onStage = [&](const GenerationStage& stage) {
            // The canceller is started from the stage callback, so the token is triggered only
            // after the chosen stage has begun.
            if (stage.kind == c.cancelAt)
                canceller.start(token);
        };

        const auto started = std::chrono::steady_clock::now();
        const auto result = generateCV(request, options);
        const auto took = std::chrono::steady_clock::now() - started;

        EXPECT_FALSE(result.Success);
        EXPECT_TRUE(result.Cancelled);
        EXPECT_EQ(result.Message, "Generation cancelled");
        EXPECT_EQ(result.OutputDir, "");
        // Far less than the reply's delay, the pause or pdflatex's time limit:
        // the stage was cut short, not waited out.
        EXPECT_LT(took, 15s);
        // The number of new requests shows that cancelling did not lead to a retry or a repair
        // request.
        EXPECT_EQ(fake.requests().size() - before, c.requests);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(outputDir()))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        // Only the earlier generation's two files may remain. Any .tex, PDF or photo from this
        // generation must have been removed.
        EXPECT_EQ(left, (std::vector<std::string> { "cv_kestrova_20200101_000000.pdf", "cv_kestrova_20200101_000000.tex" }));
        EXPECT_EQ(readFile(earlier), "an earlier generation");
        // No process may still be running with its working folder under scratchBase, so the killed
        // pdflatex did not outlive the generation.
        EXPECT_EQ(processesWorkingUnder(scratchBase.path()), std::vector<std::string> {});
        EXPECT_TRUE(fs::is_empty(scratchBase.path()));
    }
}

TEST_F(Generation, PageSeesTheStagesAndCancelsThroughTheBridge)
{
    auto slow = fakes::candidateReply(cvDocument("Ada"));
    slow.delayMs = 30000;
    fake.setReplies({ slow });
    bridge::Dispatcher dispatcher;
    bindOperations(dispatcher, app);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::optional<bridge::Settlement> settled;
    // Events arrive on another thread, so each one is recorded under the mutex and wakes the
    // waiting test.
    dispatcher.events().connect([&](const std::string& name, const std::string& payload) {
        std::lock_guard lock(mutex);
        events.push_back(name + " " + payload);
        changed.notify_all();
    });

    // dispatch runs the call asynchronously and settles through the callback. The test can
    // therefore cancel while the slow reply is still pending.
    dispatcher.dispatch("GenerateCV", dumpJson(Json::array({ Json(request) })), [&](bridge::Settlement outcome) {
        std::lock_guard lock(mutex);
        settled = std::move(outcome);
        changed.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        // The first progress event shows that generation is waiting on the service, which makes it
        // the moment to cancel.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return !events.empty(); }));
    }
    const auto cancelled = dispatcher.invoke("CancelGeneration", "[]");
    EXPECT_TRUE(cancelled.resolved);
    // CancelGeneration resolves with null, while the generation itself settles separately with a
    // cancelled result.
    EXPECT_EQ(cancelled.payload, "null");

    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return settled.has_value(); }));
    EXPECT_TRUE(settled->resolved);
    EXPECT_EQ(settled->payload, R"({"success":false,"message":"Generation cancelled","outputDir":"","warnings":[],"cancelled":true,"pdfPath":""})");
    // Only the asking event is expected. Its attempt, attempts and seconds fields are zero because
    // no compilation or wait has started.
    EXPECT_EQ(events,
        (std::vector<std::string> {
            R"(generation-progress {"stage":"asking","text":"Asking the AI engine…","attempt":0,"attempts":0,"seconds":0})" }));
    // With nothing running, cancelling is harmless.
    EXPECT_TRUE(dispatcher.invoke("CancelGeneration", "[]").resolved);
}

TEST_F(Generation, CommandLineStopsOnCtrlC)
{
    auto slow = fakes::candidateReply(cvDocument("Ada"));
    slow.delayMs = 30000;
    fake.setReplies({ slow });
    writeFile(working / "cv.txt", "Ada Lovelace\nAnalyst");
    // Once the request has reached the service, Ctrl+C goes to the program.
    fake.onRequest([](const fakes::RecordedRequest&) {
        // Each /proc entry is read as its stat line: pid, (command), state, parent pid. Entries
        // that are not processes fail to open or to parse and are skipped. Only a kestrova-cli
        // whose parent is this test process gets SIGINT.
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string pid, command, state;
            long parent = 0;
            if (stat >> pid >> command >> state >> parent && command == "(kestrova-cli)" && parent == ::getpid())
                ::kill(std::stol(pid), SIGINT);
        }
    });
    platform::ProcessRequest run;
    run.program = KESTROVA_BINARY_DIR "/kestrova-cli";
    run.arguments = { "generate", "--data", working / "cv.txt", "--template", "corvel.tex" };
    run.workingDirectory = working.path();
    run.extraEnvironment = { { "GEMINI_API_KEY", std::string(apiKey) }, { "KESTROVA_GEMINI_URL", fake.url() },
        { "XDG_DATA_HOME", dataHome.path() } };
    // Twenty seconds is shorter than the 30-second reply delay, so a timed-out run would show that
    // SIGINT was not handled.
    run.timeLimit = std::chrono::seconds(20);

    const auto outcome = platform::runProcess(run);

    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_FALSE(outcome->timedOut);
    // Exit status 130 is 128 plus SIGINT's number, 2, the usual status of a program stopped by
    // Ctrl+C. The output is expected to end with a cancelled result line.
    EXPECT_EQ(outcome->exitStatus, 130) << outcome->output;
    EXPECT_EQ(outcome->output,
        "Asking the AI engine…\n"
            + dumpJson(Json(GenerateResult { .Success = false, .Message = "Generation cancelled", .OutputDir = "", .Warnings = {}, .Cancelled = true, .PdfPath = "" }))
            + "\n");
}

} // namespace
} // namespace kestrova::latex
