#pragma once

#include "ai/gemini_client.hpp"
#include "app/app.hpp"
#include "platform/secret_store.hpp"
#include "tests/support/test_folders.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kestrova::test {

// A Secret Service item of the test's own, so tests never see each other's keys.
inline std::string uniqueItemName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("test-") + info->test_suite_name() + "." + info->name() + "-" + std::to_string(::getpid());
}

// The key the active client was built with, when it is a Gemini client.
inline std::string clientKey(const App::Engine& engine)
{
    const auto gemini = std::dynamic_pointer_cast<const ai::GeminiClient>(engine.client);
    return gemini ? gemini->apiKey() : "(not a Gemini client)";
}

// Every folder the App may touch lies in one temporary root: the working
// folder (where .env is looked for), the per-user data folder and the home.
class AppFixture : public ::testing::Test {
protected:
    TempFolder root;
    ScopedEnvironment environment { { "GEMINI_API_KEY", std::nullopt }, { "XDG_DATA_HOME", root / "data" },
        { "HOME", root / "home" }, { "XDG_CONFIG_HOME", std::nullopt }, { "KESTROVA_PROVIDER", std::nullopt },
        { "KESTROVA_MODEL", std::nullopt }, { "KESTROVA_BASE_URL", std::nullopt }, { "KESTROVA_TIMEOUT", std::nullopt } };
    ScopedWorkingFolder working { root / "work" };
    std::shared_ptr<platform::SecretStore> store = platform::makeSecretServiceStore(uniqueItemName());
    std::shared_ptr<platform::SecretStore> openAiStore = platform::makeSecretServiceStore(uniqueItemName() + "-openai");

    void TearDown() override
    {
        (void)store->erase();
        (void)openAiStore->erase();
    }

    App::Services services() const { return App::Services { store, nullptr, nullptr, openAiStore }; }

    std::unique_ptr<App> startApp(std::shared_ptr<platform::ShellContext> shell = nullptr)
    {
        auto app = std::make_unique<App>(services());
        app->startup(std::move(shell));
        return app;
    }
};

} // namespace kestrova::test
