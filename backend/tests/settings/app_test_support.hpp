#pragma once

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

// Every folder the App may touch lies in one temporary root: the working
// folder (where .env is looked for), the per-user data folder and the home.
class AppFixture : public ::testing::Test {
protected:
    TempFolder root;
    ScopedEnvironment environment { { "GEMINI_API_KEY", std::nullopt }, { "XDG_DATA_HOME", root / "data" },
        { "HOME", root / "home" } };
    ScopedWorkingFolder working { root / "work" };
    std::shared_ptr<platform::SecretStore> store = platform::makeSecretServiceStore(uniqueItemName());

    void TearDown() override { (void)store->erase(); }

    App::Services services() const { return App::Services { store, nullptr, nullptr }; }

    std::unique_ptr<App> startApp(std::shared_ptr<platform::ShellContext> shell = nullptr)
    {
        auto app = std::make_unique<App>(services());
        app->startup(std::move(shell));
        return app;
    }
};

} // namespace kestrova::test
