/*
 * Checks SaveAPIKey when no Secret Service can be reached, for a key from the variable, from .env,
 * or none at all. In each case the save must fail with a prefixed message that carries the
 * storage's own text but never the key. It must leave every file under the root as it was. It must
 * also keep the active key, the client and the readiness flag unchanged.
 */
#include "app_test_support.hpp"

namespace kestrova {
namespace {

// The session bus named here does not exist, so libsecret finds no Secret
// Service. It is set before the first libsecret call of this program.
class NoSecretServiceTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        // The bus address points at a path under the temporary root that nothing listens on.
        environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root / "no-such-bus");
        environment.set("DISPLAY", std::nullopt);
    }
};

TEST_F(NoSecretServiceTest, SaveFailsClearlyWritesNothingAndKeepsTheActiveKey)
{
    struct Case {
        const char* name;
        std::optional<std::string> envFile;
        std::optional<std::string> variable;
        std::string active;
    };
    const Case cases[] = {
        { "key from the variable", std::nullopt, "env-key-0123456789", "env-key-0123456789" },
        { "key from .env", "GEMINI_API_KEY=file-key-0123456789\n", "env-key-0123456789", "file-key-0123456789" },
        { "no key at all", std::nullopt, std::nullopt, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // .env is removed first, so a file written by an earlier case cannot carry over.
        std::filesystem::remove(root / "work/.env");
        if (c.envFile)
            test::writeFile(root / "work/.env", *c.envFile);
        environment.set("GEMINI_API_KEY", c.variable);
        auto app = startApp();
        EXPECT_EQ(app->GetAPIKey(), c.active);

        // A listing of every entry under the root, so any file written by the failed save shows
        // up.
        const auto before = test::listTree(root.path());
        const Status saved = app->SaveAPIKey("new-key-that-cannot-be-kept");
        ASSERT_FALSE(saved);
        const std::string prefix = "failed to save API key: ";
        EXPECT_TRUE(saved.error().text.starts_with(prefix)) << saved.error().text;
        EXPECT_GT(saved.error().text.size(), prefix.size()) << "the storage's own text is missing";
        // The rejected key must never appear in the error text.
        EXPECT_EQ(saved.error().text.find("new-key-that-cannot-be-kept"), std::string::npos);

        EXPECT_EQ(test::listTree(root.path()), before);
        EXPECT_EQ(app->GetAPIKey(), c.active);
        const auto engine = app->engine();
        EXPECT_EQ(engine.client != nullptr, !c.active.empty());
        EXPECT_EQ(app->GetStatus().APIReady, !c.active.empty());
    }
}

} // namespace
} // namespace kestrova
