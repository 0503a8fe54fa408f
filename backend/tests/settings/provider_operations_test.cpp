/*
 * Tests the App's provider-settings operations against FakeOpenAi, a local OpenAI-compatible
 * server that SetUp starts. The Gemini and OpenAI keys live in separate secret items, and the
 * non-secret settings live in a settings.json file under HOME. The tests cover a restart after
 * saving, readiness per provider, refused forms, clearing a key, and environment variables
 * overriding saved choices. They also cover TestConnection and ListModels, calls through the
 * bridge dispatcher, and full CV generation. With the privacy switch on, contact details are
 * swapped for placeholders before the request and put back in the PDF.
 */
#include "ai/gemini_client.hpp"
#include "ai/openai/openai_client.hpp"
#include "app/bind_operations.hpp"
#include "app_test_support.hpp"
#include "bridge/dispatcher.hpp"
#include "extract/extract.hpp"
#include "fakes/fake_openai.hpp"
#include "settings/api_key.hpp"
#include "settings/provider_settings.hpp"

#include <algorithm>
#include <filesystem>

namespace kestrova {
namespace {

using test::readFile;
using test::writeFile;

// Both keys are over twenty characters, so the Gemini length rule accepts them. Both are over
// eight bytes, so their masks show bullets.
const std::string geminiKey = "AIzaSyGemini-0123456789abcdef";
const std::string serverKey = "sk-local-0123456789abcdef";

class ProviderOperationsTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        // Both secret items start empty, and the fake server must be listening before any App is
        // started.
        ASSERT_TRUE(store->erase());
        ASSERT_TRUE(openAiStore->erase());
        ASSERT_TRUE(fake.start());
    }

    // A valid OpenAI-compatible form pointing at the fake. The key defaults to empty, which means
    // nothing was typed in the key field.
    ProviderSettings openAiForm(std::string key = {}) const
    {
        ProviderSettings form;
        form.Provider = "openai";
        form.BaseURL = fake.baseUrl();
        form.Model = "fake-model";
        form.TimeoutSeconds = 60;
        form.APIKey = std::move(key);
        return form;
    }

    // The file sits under HOME's .config because the fixture unsets XDG_CONFIG_HOME.
    std::string settingsFile() const { return root / "home/.config/Kestrova/settings.json"; }

    fakes::FakeOpenAi fake;
};

TEST_F(ProviderOperationsTest, SavedProviderSurvivesARestartWithItsOwnKey)
{
    // Saving the Gemini key before startup makes the first App start as a Gemini engine.
    ASSERT_TRUE(store->save(geminiKey));
    {
        // Scoped, so this App is gone before the second one reads back what it saved.
        auto app = startApp();
        EXPECT_EQ(app->GetProviderSettings().Provider, "gemini");
        // The key is typed with spaces around it, and the stored value is expected trimmed.
        const auto saved = app->SaveProviderSettings(openAiForm(" " + serverKey + " "));
        ASSERT_TRUE(saved) << saved.error().text;
    }
    EXPECT_EQ(openAiStore->load(), serverKey);
    // The Gemini item is the one it always was, untouched.
    EXPECT_EQ(store->load(), geminiKey);
    const Json file = Json::parse(readFile(settingsFile()));
    EXPECT_EQ(file.at("provider"), "openai");
    EXPECT_EQ(file.at("openai").at("baseUrl"), fake.baseUrl());
    // The key must live only in the secret item, never in the settings file.
    EXPECT_EQ(readFile(settingsFile()).find(serverKey), std::string::npos);

    auto app = startApp();
    const ProviderSettings shown = app->GetProviderSettings();
    EXPECT_EQ(shown.Provider, "openai");
    EXPECT_EQ(shown.BaseURL, fake.baseUrl());
    EXPECT_EQ(shown.Model, "fake-model");
    EXPECT_EQ(shown.TimeoutSeconds, 60);
    // The key field always comes back empty; the masks show instead which keys are saved.
    EXPECT_EQ(shown.APIKey, "");
    EXPECT_EQ(shown.OpenAIKeyMask, settings::maskAPIKey(serverKey));
    EXPECT_EQ(shown.GeminiKeyMask, settings::maskAPIKey(geminiKey));
    ASSERT_EQ(shown.Presets.size(), 3u);
    EXPECT_EQ(shown.Presets[0].BaseURL, "http://127.0.0.1:11434/v1");

    const auto engine = app->engine();
    // After the restart the engine uses the OpenAI item's key, not the Gemini one.
    EXPECT_EQ(engine.apiKey, serverKey);
    const auto client = std::dynamic_pointer_cast<const ai::OpenAiClient>(engine.client);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->baseUrl(), fake.baseUrl());
    // GetAPIKey stays the Gemini key of the Settings tab's first field.
    EXPECT_EQ(app->GetAPIKey(), geminiKey);

    // Back to Gemini: its key and chosen model serve again.
    ProviderSettings gemini;
    // This Gemini form carries no key, so the saved Gemini key must serve again.
    gemini.Provider = "gemini";
    gemini.GeminiModel = "gemini-2.5-flash";
    ASSERT_TRUE(app->SaveProviderSettings(gemini));
    const auto back = std::dynamic_pointer_cast<const ai::GeminiClient>(app->engine().client);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->apiKey(), geminiKey);
    EXPECT_EQ(back->model(), "gemini-2.5-flash");
}

TEST_F(ProviderOperationsTest, EngineBadgeFollowsTheChosenProvider)
{
    struct Case {
        const char* what;
        ProviderSettings form;
        bool ready;
    };
    // A default-built form saves as Gemini, since the later environment test finds "gemini" in the
    // file after saving one.
    ProviderSettings geminiNoKey;
    ProviderSettings localNoKey = openAiForm();
    ProviderSettings noBase = openAiForm(serverKey);
    noBase.BaseURL = "";
    // A local server is ready without a key, while Gemini needs one and an OpenAI-compatible
    // server needs a base URL.
    const Case cases[] = {
        { "Gemini without key", geminiNoKey, false },
        { "local server without key", localNoKey, true },
        { "server without base URL", noBase, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = startApp();
        // Every case saves successfully; only readiness and the presence of a client differ.
        ASSERT_TRUE(app->SaveProviderSettings(c.form));
        EXPECT_EQ(app->GetStatus().APIReady, c.ready);
        EXPECT_EQ(app->engine().client != nullptr, c.ready);
    }
}

TEST_F(ProviderOperationsTest, WrongSettingsAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* what;
        ProviderSettings form;
        std::string error;
    };
    // Each case starts from a valid form and changes one field, so the error can only come from
    // that field.
    auto with = [this](auto change) {
        ProviderSettings form = openAiForm();
        change(form);
        return form;
    };
    const Case cases[] = {
        { "unknown provider", with([](auto& f) { f.Provider = "claude"; }), "unknown provider \"claude\"" },
        { "base URL of another scheme", with([](auto& f) { f.BaseURL = "file:///etc"; }), "the base URL must begin with http:// or https://" },
        { "time-out too short", with([](auto& f) { f.TimeoutSeconds = 2; }), "the time-out must lie between 10 and 3600 seconds" },
        { "key with a line break", with([](auto& f) { f.APIKey = "sk-1\nsk-2"; }),
            "API key cannot contain line breaks, tabs, null bytes or other control characters" },
        { "short Gemini key", with([](auto& f) { f.Provider = "gemini"; f.APIKey = "short"; }),
            "clé API invalide — elle doit faire au moins 20 caractères" },
    };
    // One App serves all cases, so the file and key checks also show that no refusal left anything
    // behind.
    auto app = startApp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto saved = app->SaveProviderSettings(c.form);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().text, c.error);
        EXPECT_FALSE(std::filesystem::exists(settingsFile()));
        EXPECT_EQ(openAiStore->load(), std::nullopt);
    }
}

TEST_F(ProviderOperationsTest, ClearingTheKeyRemovesItFromTheStorage)
{
    ASSERT_TRUE(openAiStore->save(serverKey));
    auto app = startApp();
    ProviderSettings form = openAiForm();
    // ClearAPIKey with an empty key field deletes the saved item. The engine's key and the
    // OpenAIKeySaved flag must follow.
    form.ClearAPIKey = true;
    ASSERT_TRUE(app->SaveProviderSettings(form));
    EXPECT_EQ(openAiStore->load(), std::nullopt);
    EXPECT_FALSE(app->GetProviderSettings().OpenAIKeySaved);
    EXPECT_EQ(app->engine().apiKey, "");
}

TEST_F(ProviderOperationsTest, EnvironmentKeepsWinningAfterASave)
{
    // The variables are set before startup and must still win after a save that chooses Gemini.
    environment.set("KESTROVA_PROVIDER", "openai");
    environment.set("KESTROVA_BASE_URL", fake.baseUrl());
    auto app = startApp();
    EXPECT_TRUE(app->GetStatus().APIReady);
    ProviderSettings gemini;
    ASSERT_TRUE(app->SaveProviderSettings(gemini));
    const auto shown = app->GetProviderSettings();
    EXPECT_EQ(shown.Provider, "openai");
    // Overridden names each variable that beats the saved value, in this order.
    EXPECT_EQ(shown.Overridden, (std::vector<std::string> { "KESTROVA_PROVIDER", "KESTROVA_BASE_URL" }));
    // The file holds what was saved; the environment applies on top of it.
    EXPECT_EQ(Json::parse(readFile(settingsFile())).at("provider"), "gemini");
}

TEST_F(ProviderOperationsTest, TestConnectionCountsModelsOrGivesTheExactError)
{
    fake.setModelsReply(fakes::modelsReply({ "llama3.2", "qwen2.5:7b", "mistral" }));
    auto app = startApp();
    // The message counts the models. With one model, as checked further down, the singular "model"
    // is used.
    EXPECT_EQ(app->TestConnection(openAiForm()).value_or("(failed)"), "Connection works: 3 models available");
    const auto listed = app->ListModels(openAiForm());
    ASSERT_TRUE(listed) << listed.error().text;
    EXPECT_EQ(*listed, (std::vector<std::string> { "llama3.2", "qwen2.5:7b", "mistral" }));

    // A server that wants a key: the typed key is tried before it is saved,
    // then the saved key serves when the field is left empty.
    fake.requireKey(serverKey);
    // Without a key the fake refuses with 401. The message adds a hint and then the server's own
    // text in parentheses.
    const auto refused = app->TestConnection(openAiForm());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text,
        "AI engine API error [401]: the server asks for an API key — enter it in the Settings tab (Incorrect API key provided)");
    EXPECT_EQ(app->TestConnection(openAiForm(serverKey)).value_or("(failed)"), "Connection works: 3 models available");
    // Once the key is saved, a form with an empty key field falls back to the saved key.
    ASSERT_TRUE(app->SaveProviderSettings(openAiForm(serverKey)));
    EXPECT_EQ(app->TestConnection(openAiForm()).value_or("(failed)"), "Connection works: 3 models available");

    fake.setModelsReply(fakes::modelsReply({ "one" }));
    EXPECT_EQ(app->TestConnection(openAiForm()).value_or("(failed)"), "Connection works: 1 model available");

    ProviderSettings unreachable = openAiForm();
    // Nothing is expected to listen on port 1. The error must name the GET of the base URL with
    // /models appended.
    unreachable.BaseURL = "http://127.0.0.1:1/v1";
    const auto down = app->TestConnection(unreachable);
    ASSERT_FALSE(down);
    EXPECT_TRUE(down.error().text.starts_with("network error calling AI engine: Get \"http://127.0.0.1:1/v1/models\": "))
        << down.error().text;
}

TEST_F(ProviderOperationsTest, PageReachesTheOperationsThroughTheBridge)
{
    auto app = startApp();
    bridge::Dispatcher dispatcher;
    bindOperations(dispatcher, *app);
    // The form converts to Json, and every operation takes its arguments as a JSON array.
    Json form = openAiForm(serverKey);
    const auto saved = dispatcher.invoke("SaveProviderSettings", dumpJson(Json::array({ form })));
    ASSERT_TRUE(saved.resolved) << saved.payload;
    const auto shown = dispatcher.invoke("GetProviderSettings", "[]");
    ASSERT_TRUE(shown.resolved) << shown.payload;
    const Json settings = Json::parse(shown.payload);
    EXPECT_EQ(settings.at("provider"), "openai");
    // The key is neither in the apiKey field nor anywhere in the payload.
    EXPECT_EQ(settings.at("apiKey"), "");
    EXPECT_EQ(shown.payload.find(serverKey), std::string::npos);
    // A form with only provider and base URL is filled with defaults, and the fake's default model
    // list reports one model.
    const auto tested = dispatcher.invoke("TestConnection", dumpJson(Json::array({ Json { { "provider", "openai" }, { "baseUrl", fake.baseUrl() } } })));
    EXPECT_TRUE(tested.resolved) << tested.payload;
    EXPECT_EQ(Json::parse(tested.payload), "Connection works: 1 model available");
    // A bare string where a form object belongs makes the call come back unresolved.
    const auto bad = dispatcher.invoke("ListModels", R"(["openai"])");
    EXPECT_FALSE(bad.resolved);
}

// A whole generation through a local OpenAI-compatible server without key.
TEST_F(ProviderOperationsTest, GeneratesACvThroughTheOpenAiCompatibleServer)
{
    const std::string document = "\\documentclass{article}\n\\begin{document}\nAda Lovelace, analyst\n\\end{document}\n";
    writeFile(root / "work/templates/corvel.tex", document);
    // The reply wraps the document in a fenced block, and the generation is still expected to
    // produce a PDF.
    fake.setReplies({ fakes::chatReply("```latex\n" + document + "```") });
    auto app = startApp();
    ASSERT_TRUE(app->SaveProviderSettings(openAiForm()));

    GenerateRequest request;
    request.UserData = "Ada Lovelace, analyst";
    request.TemplateName = "corvel.tex";
    const GenerateResult result = app->GenerateCV(request);
    EXPECT_TRUE(result.Success) << result.Message;
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/v1/chat/completions");
    // With no key saved, no Authorization header is sent.
    EXPECT_EQ(requests[0].header("Authorization"), "");
    const Json body = Json::parse(requests[0].body);
    EXPECT_EQ(body.at("model"), "fake-model");
    // The first message carries the user's data.
    EXPECT_NE(body.at("messages").at(0).at("content").get<std::string>().find("Ada Lovelace, analyst"), std::string::npos);
    bool pdf = false;
    for (const auto& entry : std::filesystem::directory_iterator(root / "data/Kestrova/output"))
        pdf = pdf || entry.path().extension() == ".pdf";
    EXPECT_TRUE(pdf);
}

// With the privacy switch on, the details never reach the server and the PDF
// still holds them all.
TEST_F(ProviderOperationsTest, PrivacySwitchKeepsTheDetailsOnThisComputer)
{
    const std::string userData = "Jane Doe\njane.doe@example.com\n+44 20 7946 0958\nAnalyst";
    writeFile(root / "work/templates/corvel.tex", "\\documentclass{article}\\begin{document}x\\end{document}");
    // The reply writes one placeholder with a LaTeX-escaped underscore. It must still be restored,
    // because the PDF is expected to contain the e-mail address.
    fake.setReplies({ fakes::chatReply("\\documentclass{article}\n\\begin{document}\n[[NAME]]\n\n[[EMAIL\\_1]]\n\n[[PHONE_1]]\n\\end{document}\n") });
    auto app = startApp();
    ProviderSettings form = openAiForm();
    form.KeepContactDetailsLocal = true;
    ASSERT_TRUE(app->SaveProviderSettings(form));
    EXPECT_TRUE(app->GetProviderSettings().KeepContactDetailsLocal);

    GenerateRequest request;
    request.UserData = userData;
    request.GoalJob = "Analyst at Jane Doe Consulting";
    request.TemplateName = "corvel.tex";
    const auto preview = app->PreviewRedaction(request);
    ASSERT_TRUE(preview) << preview.error().text;
    // The preview replaces the name, e-mail and phone lines with numbered placeholders and leaves
    // "Analyst" as it is.
    EXPECT_NE(preview->find("USER DATA:\n[[NAME]]\n[[EMAIL_1]]\n[[PHONE_1]]\nAnalyst"), std::string::npos) << *preview;
    // The name is replaced inside the target position too, not only in the user data.
    EXPECT_NE(preview->find("TARGET POSITION: Analyst at [[NAME]] Consulting"), std::string::npos) << *preview;

    const GenerateResult result = app->GenerateCV(request);
    ASSERT_TRUE(result.Success) << result.Message;
    EXPECT_EQ(result.Message, "✨ CV generated successfully!");
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    // No fragment of any detail may appear in the request body.
    for (const std::string detail : { "Jane", "Doe", "jane.doe", "example.com", "7946" })
        EXPECT_EQ(requests[0].body.find(detail), std::string::npos) << detail;

    std::string pdfPath;
    for (const auto& entry : std::filesystem::directory_iterator(root / "data/Kestrova/output")) {
        if (entry.path().extension() == ".pdf")
            pdfPath = entry.path().string();
    }
    ASSERT_FALSE(pdfPath.empty());
    // The PDF's extracted text must hold every original detail.
    const auto text = extract::ExtractText(pdfPath);
    ASSERT_TRUE(text) << text.error().text;
    for (const std::string detail : { "Jane Doe", "jane.doe@example.com", "+44 20 7946 0958" })
        EXPECT_NE(text->find(detail), std::string::npos) << detail << " in " << *text;

    // A reply that drops a detail says so in the result.
    fake.setReplies({ fakes::chatReply("\\documentclass{article}\n\\begin{document}\n[[NAME]]\n\\end{document}\n") });
    const GenerateResult dropped = app->GenerateCV(request);
    ASSERT_TRUE(dropped.Success) << dropped.Message;
    EXPECT_EQ(dropped.Message, "✨ CV generated successfully!");
    for (const std::string warning : { "The model left out the e-mail address [[EMAIL_1]] (jane.doe@example.com): check the CV",
             "The model left out the phone number [[PHONE_1]] (+44 20 7946 0958): check the CV" })
        EXPECT_NE(std::find(dropped.Warnings.begin(), dropped.Warnings.end(), warning), dropped.Warnings.end()) << warning;
}

} // namespace
} // namespace kestrova
