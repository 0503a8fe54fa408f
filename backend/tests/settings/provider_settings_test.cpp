/*
 * Tests the settings layer: where the settings file is placed, how saved settings survive a round
 * trip through that file, how loading copes with partial or bad content, and how environment
 * variables override values already in a config. ScopedEnvironment and TempFolder isolate each
 * case by setting or clearing the variables it reads and by writing only into a folder that is
 * removed afterwards. The table-driven tests run each Case under SCOPED_TRACE, so a failure names
 * its row.
 */
#include "settings/provider_settings.hpp"
#include "tests/support/test_folders.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using test::ScopedEnvironment;
using test::TempFolder;
using test::writeFile;

// The rows show that XDG_CONFIG_HOME is used only when it is absolute. Otherwise the file goes
// under HOME/.config, and an empty string comes back when neither variable gives a base.
TEST(ProviderSettingsFile, LivesUnderTheXdgConfigFolder)
{
    struct Case {
        const char* what;
        std::optional<std::string> configHome;
        std::optional<std::string> home;
        std::string expected;
    };
    const Case cases[] = {
        { "XDG_CONFIG_HOME", "/cfg", "/home/u", "/cfg/Kestrova/settings.json" },
        { "relative XDG_CONFIG_HOME is ignored", "cfg", "/home/u", "/home/u/.config/Kestrova/settings.json" },
        { "HOME only", std::nullopt, "/home/u", "/home/u/.config/Kestrova/settings.json" },
        { "neither", std::nullopt, std::nullopt, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both variables are set or unset in every row, so nothing from the real environment can
        // leak into the result. The previous values come back when environment is destroyed at the
        // end of each iteration.
        ScopedEnvironment environment { { "XDG_CONFIG_HOME", c.configHome }, { "HOME", c.home } };
        EXPECT_EQ(settings::settingsFilePath(), c.expected);
    }
}

TEST(ProviderSettingsFile, SavedSettingsReloadWholeAndPrivate)
{
    TempFolder root;
    // The config/Kestrova folders do not exist yet, so saving has to create the parent folders
    // itself.
    const std::string path = root / "config/Kestrova/settings.json";
    ai::ProviderConfig saved {
        .provider = ai::Provider::OpenAiCompatible,
        .geminiModel = "gemini-2.5-pro",
        .baseUrl = "http://127.0.0.1:11434/v1",
        .model = "qwen2.5:7b",
        .timeout = 420s,
        .keepContactDetailsLocal = true,
    };
    ASSERT_TRUE(settings::saveProviderSettings(path, saved));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Only the permission bits are compared: the file must be readable and writable by its owner
    // alone (0600).
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto loaded = settings::loadProviderSettings(path);
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_EQ(loaded->provider, saved.provider);
    EXPECT_EQ(loaded->geminiModel, saved.geminiModel);
    EXPECT_EQ(loaded->baseUrl, saved.baseUrl);
    EXPECT_EQ(loaded->model, saved.model);
    EXPECT_EQ(loaded->timeout, saved.timeout);
    EXPECT_TRUE(loaded->keepContactDetailsLocal);

    // Saving again replaces the file; nothing is left beside it.
    saved.provider = ai::Provider::Gemini;
    ASSERT_TRUE(settings::saveProviderSettings(path, saved));
    EXPECT_EQ(settings::loadProviderSettings(path)->provider, ai::Provider::Gemini);
    // Exactly one entry in the folder means the second save left no temporary or backup file
    // beside settings.json.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "config/Kestrova"), {}), 1);
}

TEST(ProviderSettingsFile, ReadsWhatItCanAndNamesWhatItCannot)
{
    TempFolder root;
    const std::string path = root / "settings.json";
    struct Case {
        const char* what;
        std::optional<std::string> content;
        // "provider model base timeout" of the result, or the error text.
        std::string expected;
    };
    // The defaults read from these rows are provider gemini, Gemini model gemini-flash-latest,
    // empty model and base URL, and a 300 second time-out. For example, an empty model and base
    // URL print as " | ". A time-out of 1 is raised to 10, and members with the wrong JSON type
    // are skipped, not reported.
    const Case cases[] = {
        { "no file gives today's defaults", std::nullopt, "gemini gemini-flash-latest | 300" },
        { "empty object", "{}", "gemini gemini-flash-latest | 300" },
        { "unknown members are ignored", R"({"provider":"openai","openai":{"baseUrl":"http://h/v1","model":"m","extra":1},"x":2})",
            "openai gemini-flash-latest m|http://h/v1 300" },
        { "blank Gemini model", R"({"gemini":{"model":" "}})", "gemini gemini-flash-latest | 300" },
        { "members of another type are passed over", R"({"openai":{"baseUrl":5,"timeoutSeconds":"9"}})", "gemini gemini-flash-latest | 300" },
        { "time-out is bounded", R"({"openai":{"timeoutSeconds":1}})", "gemini gemini-flash-latest | 10" },
        { "unknown provider", R"({"provider":"other"})", "the settings file " + path + " names an unknown provider \"other\"" },
        { "not an object", "[]", "the settings file " + path + " does not hold a JSON object" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is removed before each row, so the "no file" row really has no file and no row
        // sees content left by the one before.
        std::filesystem::remove(path);
        if (c.content)
            writeFile(path, *c.content);
        const auto loaded = settings::loadProviderSettings(path);
        const std::string got = loaded
            ? std::string(ai::providerId(loaded->provider)) + " " + loaded->geminiModel + " " + loaded->model + "|" + loaded->baseUrl + " "
                + std::to_string(loaded->timeout.count())
            : loaded.error().text;
        EXPECT_EQ(got, c.expected);
    }
    // Malformed JSON is checked outside the table because the parser's message after the prefix is
    // not fixed, so only the prefix is compared.
    writeFile(path, "{broken");
    const auto broken = settings::loadProviderSettings(path);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().text.starts_with("the settings file " + path + " is not valid JSON: ")) << broken.error().text;
}

TEST(ProviderSettingsFile, EnvironmentWinsOverTheFile)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::optional<std::string>>> variables;
        std::string expected; // provider geminiModel model base timeout
        std::vector<std::string> applied;
    };
    // KESTROVA_MODEL goes to the model of whichever provider is active: geminiModel under gemini,
    // model after switching to openai. The base URL is trimmed of spaces. A time-out of 5 (below
    // the floor of 10) and an unknown provider leave their fields alone and are not listed as
    // applied.
    const Case cases[] = {
        { "nothing set", {}, "gemini g-file o-file http://file/v1 300", {} },
        { "provider and its model", { { "KESTROVA_PROVIDER", "openai" }, { "KESTROVA_MODEL", "llama3" } },
            "openai g-file llama3 http://file/v1 300", { "KESTROVA_PROVIDER", "KESTROVA_MODEL" } },
        { "model of Gemini", { { "KESTROVA_MODEL", "gemini-2.5-flash" } }, "gemini gemini-2.5-flash o-file http://file/v1 300", { "KESTROVA_MODEL" } },
        { "base URL and time-out", { { "KESTROVA_BASE_URL", " http://env:1/v1 " }, { "KESTROVA_TIMEOUT", "900" } },
            "gemini g-file o-file http://env:1/v1 900", { "KESTROVA_BASE_URL", "KESTROVA_TIMEOUT" } },
        { "unknown provider and bad time-out are passed over", { { "KESTROVA_PROVIDER", "x" }, { "KESTROVA_TIMEOUT", "5" } },
            "gemini g-file o-file http://file/v1 300", {} },
        { "blank values do not count", { { "KESTROVA_MODEL", " " } }, "gemini g-file o-file http://file/v1 300", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All four variables are cleared first so that only the row's own variables are present.
        // Because set records each original value once, the destructor still restores the real
        // environment.
        ScopedEnvironment environment { { "KESTROVA_PROVIDER", std::nullopt }, { "KESTROVA_MODEL", std::nullopt },
            { "KESTROVA_BASE_URL", std::nullopt }, { "KESTROVA_TIMEOUT", std::nullopt } };
        for (const auto& [name, value] : c.variables)
            environment.set(name, value);
        // Provider and time-out keep their defaults, which the "nothing set" row shows are gemini
        // and 300.
        ai::ProviderConfig config { .geminiModel = "g-file", .baseUrl = "http://file/v1", .model = "o-file" };
        const auto applied = settings::applyEnvironment(config);
        EXPECT_EQ(std::string(ai::providerId(config.provider)) + " " + config.geminiModel + " " + config.model + " " + config.baseUrl
                + " " + std::to_string(config.timeout.count()),
            c.expected);
        // The comparison is between vectors, so both the names reported and their order must
        // match.
        EXPECT_EQ(applied, c.applied);
    }
}

} // namespace
} // namespace kestrova
