/*
 * Sets up tests that run a whole generation against a loopback fake of the Gemini service. Helpers
 * build a client aimed at the fake, read the prompt text back out of a recorded request, forge an
 * API error reply, and spell the digest expected for a broken document. The Generation fixture
 * writes a template and a photo into a temporary working folder, points XDG_DATA_HOME at a second
 * one, starts the fake, and wires the options' engine, pause, progress and notice callbacks to
 * record into its fields. processesWorkingUnder and LateCancel let tests look for leftover
 * processes and cancel from another thread.
 */
#pragma once

// One generation set up as the page would run it, shared by the tests of
// generations and of refinements.

#include "latex/pipeline.hpp"

#include "ai/gemini_client.hpp"
#include "app/app.hpp"
#include "core/cancellation.hpp"
#include "fakes/fake_gemini.hpp"
#include "latex_test_support.hpp"
#include "settings/paths.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::latex {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScopedWorkingDirectory;
using testing::TempDir;
using testing::brokenDocument;
using testing::cvDocument;
using testing::exists;
using testing::readFile;
using testing::tinyPng;
using testing::writeFile;

inline constexpr std::string_view apiKey = "AIzaTestKey-0123456789abcdef";

inline const std::string templateText = cvDocument("TEMPLATE BODY: name, experience, skills");

inline std::shared_ptr<const ai::GeminiClient> clientFor(const fakes::FakeGemini& fake)
{
    ai::GeminiClient::Options options;
    options.serviceUrl = fake.url();
    options.timeout = std::chrono::seconds(20);
    // An empty pause callback means any wait the client asks for returns at once, keeping tests
    // fast.
    options.pause = [](std::chrono::seconds) { };
    return std::make_shared<const ai::GeminiClient>(std::string(apiKey), options);
}

inline std::string promptOf(const fakes::RecordedRequest& request)
{
    // Reads the text of the first part of the first contents entry, where the recorded request
    // carries its prompt.
    return Json::parse(request.body).at("contents").at(0).at("parts").at(0).at("text").get<std::string>();
}

inline fakes::FakeReply apiError(int status, std::string_view code, std::string_view message)
{
    // Builds a body of the form {"error": {code, message, status}}, with the HTTP status repeated
    // as the code.
    Json error = Json::object();
    error["code"] = status;
    error["message"] = std::string(message);
    error["status"] = std::string(code);
    Json body = Json::object();
    body["error"] = error;
    return fakes::FakeReply { .status = status, .body = dumpJson(body) };
}

// The digest pdflatex's log gives for brokenDocument(name).
inline std::string brokenDigest(std::string_view name)
{
    const std::string n(name);
    // For a name X this gives the line "! Package X Error: X failed." followed by the culprit "l.6
    // Broken \PackageError{X}{X failed}{}".
    return "! Package " + n + " Error: " + n + " failed.\n"
        + "l.6 Broken \\PackageError{" + n + "}{" + n + " failed}{}";
}

// One generation set up as the page would run it: templates in the working
// directory, an isolated per-user data folder, and an App whose client talks
// to the loopback fake.
class Generation : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(working / "templates/corvel.tex", templateText);
        writeFile(working / "photos/Me.PNG", tinyPng());
        ASSERT_TRUE(fake.start());
        app.setEngine({ std::string(apiKey), clientFor(fake) });
        // The engine is read from the App on each call, so a test that calls app.setEngine later
        // changes what the next request uses.
        options.engine = [this]() {
            auto current = app.engine();
            return GenerationEngine { current.apiKey, current.client };
        };
        // Waits are recorded instead of slept, so tests can check the pauses asked for without
        // spending that time.
        options.pause = [this](std::chrono::seconds wait) { pauses.push_back(wait); };
        // Every stage is kept as text in order, and onStage, when a test sets it, lets that test
        // act at a chosen stage.
        options.progress = [this](const GenerationStage& stage) {
            stages.push_back(stageText(stage));
            if (onStage)
                onStage(stage);
        };
        options.notices = [this](const std::vector<std::string>& given) { notices = given; };
        request.UserData = "Ada Lovelace, 50% analyst\nLondon";
        request.GoalJob = "Engineer";
        request.Instruction = "Be brief";
        request.TemplateName = "corvel.tex";
    }

    // Builds the output path under the temporary data folder the xdg member puts in XDG_DATA_HOME.
    std::string outputDir() const { return (fs::path(dataHome.path()) / "Kestrova" / "output").string(); }

    // The one .tex file of this generation in the output folder.
    std::string texFile() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(outputDir()))
            if (entry.path().extension() == ".tex")
                found.push_back(entry.path().string());
        // Expects exactly one file; with none it returns an empty string instead of reading from
        // an empty vector.
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? std::string() : found.front();
    }

    std::string sibling(std::string_view suffix) const
    {
        const auto tex = texFile();
        // Swaps the four-character .tex ending for suffix: cv.tex with ".pdf" gives cv.pdf.
        return tex.substr(0, tex.size() - 4) + std::string(suffix);
    }

    std::vector<std::string> prompts() const
    {
        std::vector<std::string> texts;
        for (const auto& recorded : fake.requests())
            texts.push_back(promptOf(recorded));
        return texts;
    }

    TempDir working;
    TempDir dataHome;
    // Member order matters: working and dataHome are built before cwd and xdg use their paths and
    // destroyed after them, so the old directory and variable are restored before the folders go.
    ScopedWorkingDirectory cwd { working.path() };
    ScopedEnv xdg { "XDG_DATA_HOME", dataHome.path() };
    // Given std::nullopt, this scope keeps KESTROVA_COMPILE_TIMEOUT unset, so no value from the
    // outer environment reaches the tests.
    ScopedEnv limit { "KESTROVA_COMPILE_TIMEOUT", std::nullopt };
    fakes::FakeGemini fake;
    App app;
    GenerationOptions options;
    std::vector<std::chrono::seconds> pauses;
    std::vector<std::string> stages;
    std::vector<std::string> notices;
    std::function<void(const GenerationStage&)> onStage;
    GenerateRequest request;
};

// The working folders of processes still alive whose folder lies under `base`.
inline std::vector<std::string> processesWorkingUnder(const std::string& base)
{
    std::vector<std::string> found;
    std::error_code ignored;
    // Each all-digit entry of /proc is a process whose cwd link names its working folder; errors
    // are ignored because a process may exit while the list is read.
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto folder = fs::read_symlink(entry.path() / "cwd", ignored);
        if (!ignored && folder.string().starts_with(base))
            found.push_back(name + " " + folder.string());
    }
    return found;
}

// Cancels `token` from another thread a little after it is started, as a
// click on Cancel would while the generating thread is busy.
class LateCancel {
public:
    void start(CancellationToken& token)
    {
        // Only the first start launches a thread; later calls leave the running one alone.
        if (!m_thread.joinable())
            m_thread = std::thread([&token] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                token.cancel();
            });
    }
    ~LateCancel()
    {
        // Joining here means a test never ends with the canceling thread still running.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

} // namespace kestrova::latex
