/*
 * Checks how App loads, checks, stores and activates the API key, and how its status follows the
 * key and LaTeX discovery. At start-up, the key comes from the saved store first, then from a .env
 * file in the work folder, then from the environment variable. SaveAPIKey trims and checks the
 * key, writes it to the store and activates a client built for it. GetAPIKey, engine() and
 * GetStatus wait until startup has run. Readers must never see a key without its matching client,
 * even while saves race.
 */
#include "ai/gemini_client.hpp"
#include "app_test_support.hpp"
#include "latex/discovery/pdflatex_discovery.hpp"
#include "platform/registry_source.hpp"
#include "settings/api_key.hpp"

#include <atomic>
#include <future>
#include <thread>

namespace kestrova {
namespace {

using test::writeFile;

// Each test starts from an empty real store, so keys saved by earlier tests cannot win at
// start-up.
class KeySettingsTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        // Fails loudly when the tests run outside a session with a Secret Service.
        const auto erased = store->erase();
        ASSERT_TRUE(erased) << erased.error().text;
    }

    // The active key as every reader sees it: the key, its client and the status.
    void expectActiveKey(App& app, const std::string& key)
    {
        EXPECT_EQ(app.GetAPIKey(), key);
        const auto engine = app.engine();
        EXPECT_EQ(engine.apiKey, key);
        // With no key there is no client at all. The status then reports not ready, with the mask
        // of an empty key.
        if (key.empty()) {
            EXPECT_EQ(engine.client, nullptr);
        } else {
            ASSERT_NE(engine.client, nullptr);
            EXPECT_EQ(test::clientKey(engine), key);
        }
        const AppStatus status = app.GetStatus();
        EXPECT_EQ(status.APIReady, !key.empty());
        EXPECT_EQ(status.APIKeyMask, settings::maskAPIKey(key));
    }
};

TEST_F(KeySettingsTest, StartUpTakesTheFirstSourceThatGivesAKey)
{
    struct Case {
        const char* name;
        std::optional<std::string> saved;
        std::optional<std::string> envFile;
        std::optional<std::string> variable;
        std::string expected;
    };
    // The .env rules these rows fix: the line is trimmed at both ends, including carriage returns
    // and no-break spaces, and the name must match exactly up to the equals sign. Quotes and
    // spaces after the equals sign stay part of the key. The first matching line decides, even
    // when its value is empty. A byte-order mark stops the first line from matching, but not later
    // lines.
    const Case cases[] = {
        { "saved key over .env and variable", "saved-key-0123456789", "GEMINI_API_KEY=file-key\n", "env-key", "saved-key-0123456789" },
        { ".env over variable", std::nullopt, "GEMINI_API_KEY=file-key\n", "env-key", "file-key" },
        { "variable when there is no .env", std::nullopt, std::nullopt, "env-key", "env-key" },
        { "no key anywhere", std::nullopt, std::nullopt, std::nullopt, "" },
        { "other lines are passed over", std::nullopt, "# GEMINI_API_KEY=comment\nOTHER=1\nGEMINI_API_KEY=file-key\n", "env-key", "file-key" },
        { "first matching line wins", std::nullopt, "GEMINI_API_KEY=first\nGEMINI_API_KEY=second\n", "env-key", "first" },
        { "Windows line endings", std::nullopt, "OTHER=1\r\nGEMINI_API_KEY=crlf-key\r\n", "env-key", "crlf-key" },
        { "indentation does not matter", std::nullopt, "  \tGEMINI_API_KEY=indented-key\n", "env-key", "indented-key" },
        { "no-break spaces are trimmed", std::nullopt, "\u00A0GEMINI_API_KEY=nbsp-key\u00A0\n", "env-key", "nbsp-key" },
        { "space before the equals sign", std::nullopt, "GEMINI_API_KEY =spaced\n", "env-key", "env-key" },
        { "letter case matters", std::nullopt, "gemini_api_key=lower\n", "env-key", "env-key" },
        { "quotes are kept", std::nullopt, "GEMINI_API_KEY=\"quoted-key\"\n", "env-key", "\"quoted-key\"" },
        { "space after the equals sign is kept", std::nullopt, "GEMINI_API_KEY= spaced-key \n", "env-key", " spaced-key" },
        { "byte-order mark keeps the first line from matching", std::nullopt, "\xEF\xBB\xBFGEMINI_API_KEY=bom-key\n", "env-key", "env-key" },
        { "a later line after the byte-order mark", std::nullopt, "\xEF\xBB\xBFGEMINI_API_KEY=bom-key\nGEMINI_API_KEY=second-line\n", "env-key", "second-line" },
        { "empty value ends the search", std::nullopt, "GEMINI_API_KEY=\nGEMINI_API_KEY=later\n", "env-key", "" },
        { "last line without a line end", std::nullopt, "OTHER=1\nGEMINI_API_KEY=last-line", "env-key", "last-line" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sources are reset on every row, so the outcome of one row cannot leak into the next.
        ASSERT_TRUE(store->erase());
        if (c.saved) {
            ASSERT_TRUE(store->save(*c.saved));
        }
        std::filesystem::remove(root / "work/.env");
        if (c.envFile)
            writeFile(root / "work/.env", *c.envFile);
        // A nullopt here removes the variable, which the no-key row relies on.
        environment.set("GEMINI_API_KEY", c.variable);

        // Each row needs a new App because the sources are read when it starts.
        auto app = startApp();
        expectActiveKey(*app, c.expected);
    }
}

TEST_F(KeySettingsTest, UnreadableEnvFileFallsBackToTheVariable)
{
    // A folder named .env cannot be read as a file. Start-up then falls back to the variable
    // instead of failing.
    std::filesystem::create_directories(root / "work/.env");
    environment.set("GEMINI_API_KEY", "env-key-0123456789");
    auto app = startApp();
    expectActiveKey(*app, "env-key-0123456789");
}

TEST_F(KeySettingsTest, SaveChecksTrimsStoresAndActivatesTheKey)
{
    struct Case {
        const char* name;
        std::string typed;
        std::string stored; // empty when the save must fail
        std::string error;
    };
    // Length is counted in bytes after trimming. Nineteen bytes are refused and twenty accepted,
    // whatever white space surrounds them.
    const std::string nineteen = "AIzaSyA-0123456789x";
    const std::string twenty = "AIzaSyA-0123456789xy";
    ASSERT_EQ(nineteen.size(), 19u);
    const std::string tooShort = "clé API invalide — elle doit faire au moins 20 caractères";
    const std::string controlCharacters
        = "API key cannot contain line breaks, tabs, null bytes or other control characters";
    // A byte-order mark is not trimmed. Its three bytes plus the 17 bytes of nineteen.substr(2)
    // reach 20, so the key is stored with the mark.
    const Case cases[] = {
        { "empty", "", "", "API key cannot be empty" },
        { "white space only", " \t\r\n", "", "API key cannot be empty" },
        { "Unicode white space only", "\u00A0\u2003\u3000", "", "API key cannot be empty" },
        { "19 bytes", nineteen, "", tooShort },
        { "19 bytes inside spaces", "   " + nineteen + "   ", "", tooShort },
        { "20 bytes", twenty, twenty, "" },
        { "surrounding white space is not stored", "\u00A0 " + twenty + "\t\r\n", twenty, "" },
        { "a byte-order mark is not white space", "\xEF\xBB\xBF" + nineteen.substr(2), "\xEF\xBB\xBF" + nineteen.substr(2), "" },
        { "39-byte key", "AIzaSyB" + std::string(28, 'k') + "WXYZ", "AIzaSyB" + std::string(28, 'k') + "WXYZ", "" },
        // The key store would keep only what comes before a null byte, and a
        // line break would end the request's header early.
        { "inner null byte", twenty + std::string(1, '\0') + "tail", "", controlCharacters },
        { "inner line feed", twenty + "\nsecond", "", controlCharacters },
        { "inner carriage return", "AIza\r" + twenty, "", controlCharacters },
        { "inner tab", twenty + "\tX", "", controlCharacters },
        { "delete character", twenty + "\x7F" + "X", "", controlCharacters },
    };
    // Every failed save must leave the previous key from the variable active and nothing in the
    // store.
    const std::string previous = "previous-key-0123456789";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store->erase());
        environment.set("GEMINI_API_KEY", previous);
        auto app = startApp();

        const Status saved = app->SaveAPIKey(c.typed);
        // An empty stored value in a row means the save must fail with the row's error text.
        if (c.stored.empty()) {
            ASSERT_FALSE(saved);
            EXPECT_EQ(saved.error().text, c.error);
            expectActiveKey(*app, previous);
            EXPECT_EQ(store->load(), std::nullopt);
        } else {
            ASSERT_TRUE(saved) << saved.error().text;
            expectActiveKey(*app, c.stored);
            EXPECT_EQ(store->load(), c.stored);
        }
    }
}

TEST_F(KeySettingsTest, SavedKeyWinsAtTheNextStart)
{
    // The .env key is active at first start. Each save replaces it at once. The later of two
    // saves, with its spaces trimmed, is also the key found at the next start.
    writeFile(root / "work/.env", "GEMINI_API_KEY=file-key-0123456789\n");
    environment.set("GEMINI_API_KEY", "env-key-0123456789");
    auto first = startApp();
    expectActiveKey(*first, "file-key-0123456789");

    ASSERT_TRUE(first->SaveAPIKey("first-saved-key-0123456789"));
    ASSERT_TRUE(first->SaveAPIKey("  second-saved-key-0123456789  "));
    expectActiveKey(*first, "second-saved-key-0123456789");

    auto next = startApp();
    expectActiveKey(*next, "second-saved-key-0123456789");
}

TEST_F(KeySettingsTest, StatusAnswersOnlyOnceStartUpHasLoadedTheKey)
{
    environment.set("GEMINI_API_KEY", "env-key-0123456789");
    // Built without startup, so the readers block. The 200 ms wait shows that GetStatus has not
    // answered yet.
    App app(services());
    auto status = std::async(std::launch::async, [&app] { return app.GetStatus(); });
    auto key = std::async(std::launch::async, [&app] { return app.GetAPIKey(); });
    EXPECT_EQ(status.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

    // Calling startup loads the key from the variable and releases both waiting calls.
    app.startup(nullptr);
    const AppStatus answered = status.get();
    EXPECT_TRUE(answered.APIReady);
    EXPECT_EQ(answered.APIKeyMask, settings::maskAPIKey("env-key-0123456789"));
    EXPECT_EQ(key.get(), "env-key-0123456789");
}

TEST_F(KeySettingsTest, ReadersNeverSeeAKeyWithoutItsClient)
{
    auto app = startApp();
    // Three writers each save eight distinct keys. Until the writers finish, three readers keep
    // checking for three faults: a client built for another key, a key without a client, and
    // readiness that disagrees with the mask.
    constexpr int kWriters = 3;
    constexpr int kSavesEach = 8;
    auto keyFor = [](int writer, int save) {
        return "racing-key-" + std::to_string(writer) + "-" + std::to_string(save) + "-0123456789";
    };

    std::atomic<bool> writing { true };
    std::atomic<int> mismatches { 0 };
    std::atomic<int> reads { 0 };
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (writing) {
                const auto engine = app->engine();
                if (engine.client && test::clientKey(engine) != engine.apiKey)
                    ++mismatches;
                if (!engine.apiKey.empty() && !engine.client)
                    ++mismatches;
                const AppStatus status = app->GetStatus();
                if (status.APIReady != !status.APIKeyMask.empty())
                    ++mismatches;
                ++reads;
            }
        });
    }
    std::vector<std::thread> writers;
    std::vector<std::string> failures(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int s = 0; s < kSavesEach; ++s) {
                // A failing save records its error text in that writer's own slot, so the writers
                // share no slot.
                if (auto saved = app->SaveAPIKey(keyFor(w, s)); !saved)
                    failures[w] = saved.error().text;
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    writing = false;
    for (auto& reader : readers)
        reader.join();

    for (const auto& failure : failures)
        EXPECT_EQ(failure, "");
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_GT(reads.load(), 0);
    // The key left active is the one the storage holds.
    const auto engine = app->engine();
    ASSERT_NE(engine.client, nullptr);
    EXPECT_EQ(test::clientKey(engine), engine.apiKey);
    EXPECT_EQ(store->load(), engine.apiKey);
}

// The real store, with the first save held back after it has stored its key:
// a second save then overlaps the first one's activation.
class FirstSaveHeldBack final : public platform::SecretStore {
public:
    explicit FirstSaveHeldBack(std::shared_ptr<platform::SecretStore> store)
        : m_store(std::move(store))
    {
    }
    std::optional<std::string> load() override { return m_store->load(); }
    // The save stores first and only then sleeps. The key is thus in the store while the app has
    // not yet activated it.
    Status save(const std::string& secret) override
    {
        auto saved = m_store->save(secret);
        // exchange lets exactly one caller see false, so only one save is held, even when saves
        // run at the same time.
        if (!m_heldOnce.exchange(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return saved;
    }
    Status erase() override { return m_store->erase(); }

private:
    std::shared_ptr<platform::SecretStore> m_store;
    std::atomic<bool> m_heldOnce { false };
};

TEST_F(KeySettingsTest, OverlappingSavesLeaveTheStoredKeyActive)
{
    // The wrapper holds the fixture's own store, so store->load() below reads what the app saved
    // through it.
    App app(App::Services { std::make_shared<FirstSaveHeldBack>(store), nullptr, nullptr });
    app.startup(nullptr);
    auto first = std::async(std::launch::async, [&app] { return app.SaveAPIKey("first-overlapping-key-0123"); });
    // The 100 ms pause lets the first save store its key and enter its 300 ms hold. The second
    // save then stores and activates while the first is still pending, and the second key must end
    // up both stored and active.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto second = std::async(std::launch::async, [&app] { return app.SaveAPIKey("second-overlapping-key-0123"); });
    ASSERT_TRUE(first.get());
    ASSERT_TRUE(second.get());
    EXPECT_EQ(store->load(), "second-overlapping-key-0123");
    expectActiveKey(app, "second-overlapping-key-0123");
}

class NoRegistry final : public platform::RegistrySource {
public:
    // A registry that names no TeX path for the machine or for the user.
    std::optional<std::string> machinePath() override { return std::nullopt; }
    std::optional<std::string> userPath() override { return std::nullopt; }
};

TEST_F(KeySettingsTest, LatexReadinessFollowsDiscovery)
{
    // Expects a TeX installation reachable through the system PATH, so this part needs one on the
    // test machine.
    environment.set("PATH", "/usr/bin:/bin");
    auto installed = startApp();
    EXPECT_TRUE(installed->CheckLatex());
    EXPECT_TRUE(installed->GetStatus().LatexReady);

    // A machine with no TeX anywhere: nothing on PATH, no candidate exists.
    environment.set("PATH", root / "empty");
    // Every place discovery looks is pointed into the test root, where nothing exists, so no
    // pdflatex can be found.
    auto nowhere = std::make_shared<latex::DiscoveryOptions>();
    nowhere->registry = std::make_shared<NoRegistry>();
    nowhere->roots.home = root / "home";
    nowhere->roots.texLiveRoot = root / "texlive";
    nowhere->roots.systemCandidates = { root / "usr/bin/pdflatex" };
    App bare(App::Services { store, nullptr, nowhere });
    // Readiness is known only after startup has run discovery with these options.
    bare.startup(nullptr);
    EXPECT_FALSE(bare.CheckLatex());
    EXPECT_FALSE(bare.GetStatus().LatexReady);
}

} // namespace
} // namespace kestrova
