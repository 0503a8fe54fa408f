#include "app_test_support.hpp"
#include "platform/shell_context.hpp"

#include <cerrno>
#include <csignal>
#include <future>
#include <mutex>
#include <thread>

namespace kestrova {
namespace {

using test::readFile;
using test::writeFile;

// Stands in for the window's dialog; records what it was asked.
class FakeShell final : public platform::ShellContext {
public:
    // The same answer comes back on every call, so one value decides success, cancel (an empty
    // text) or failure.
    explicit FakeShell(Result<std::string> answer)
        : m_answer(std::move(answer))
    {
    }

    Result<std::string> chooseFile(const std::string& title, const platform::FileFilter& filter) override
    {
        // The lock guards the two recording vectors, because chooseFile can be called from a
        // thread other than the test's, as in the std::async test below.
        std::lock_guard lock(m_lock);
        titles.push_back(title);
        filters.push_back(filter);
        return m_answer;
    }

    // These are public so a test can read them after the call: one entry per chooseFile call, in
    // call order.
    std::vector<std::string> titles;
    std::vector<platform::FileFilter> filters;

private:
    std::mutex m_lock;
    Result<std::string> m_answer;
};

using FileOperationsTest = test::AppFixture;

TEST_F(FileOperationsTest, DialogGetsTheFilterOfTheKind)
{
    struct Case {
        std::string kind;
        std::string filterName;
        std::vector<std::string> patterns;
    };
    const std::string images = "Images (*.jpg, *.jpeg, *.png, *.bmp)";
    const std::vector<std::string> imagePatterns { "*.jpg", "*.jpeg", "*.png", "*.bmp" };
    const std::string documents = "Documents (*.pdf, *.docx, *.odt, *.txt)";
    const std::vector<std::string> documentPatterns { "*.pdf", "*.docx", "*.odt", "*.txt" };
    // Only the exact string "photo" gets the image filter. "Photo", "photo " with a space and an
    // empty kind all fall back to documents, so no trimming or case folding is expected.
    const Case cases[] = {
        { "photo", images, imagePatterns },
        { "document", documents, documentPatterns },
        { "Photo", documents, documentPatterns },
        { "photo ", documents, documentPatterns },
        { "", documents, documentPatterns },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind '" + c.kind + "'");
        // Each case gets a new shell and App, so titles holds exactly this case's one request.
        auto shell = std::make_shared<FakeShell>(std::string("/home/user/cv.pdf"));
        auto app = startApp(shell);
        const auto chosen = app->SelectFile(c.kind);
        ASSERT_TRUE(chosen) << chosen.error().text;
        EXPECT_EQ(*chosen, "/home/user/cv.pdf");
        ASSERT_EQ(shell->titles.size(), 1u);
        EXPECT_EQ(shell->titles[0], "Choisir un fichier");
        EXPECT_EQ(shell->filters[0].name, c.filterName);
        EXPECT_EQ(shell->filters[0].patterns, c.patterns);
    }
}

TEST_F(FileOperationsTest, CancelGivesEmptyTextAndFailuresAreWrapped)
{
    struct Case {
        const char* name;
        std::shared_ptr<FakeShell> shell; // none: started without a window
        Result<std::string> expected;
    };
    // A cancel is a success holding empty text, not an error. Dialog failures and a missing window
    // both come back behind the same French prefix.
    const Case cases[] = {
        { "cancelled", std::make_shared<FakeShell>(std::string()), std::string() },
        { "dialog failed", std::make_shared<FakeShell>(fail("GDBus.Error: portal gone")),
            fail("erreur lors de l'ouverture du sélecteur de fichier: GDBus.Error: portal gone") },
        { "no window", nullptr,
            fail("erreur lors de l'ouverture du sélecteur de fichier: the file dialog needs the Kestrova window") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = startApp(c.shell);
        const auto chosen = app->SelectFile("document");
        // Presence is compared first, so the branch below reads the same side of both results.
        ASSERT_EQ(chosen.has_value(), c.expected.has_value());
        if (chosen)
            EXPECT_EQ(*chosen, *c.expected);
        else
            EXPECT_EQ(chosen.error().text, c.expected.error().text);
    }
}

TEST_F(FileOperationsTest, DialogRequestedBeforeStartUpWaitsForTheWindow)
{
    auto shell = std::make_shared<FakeShell>(std::string("/tmp/photo.png"));
    // The App is built but not started, so it has no shell yet.
    App app(services());
    // The call runs on its own thread because it is expected to block.
    auto chosen = std::async(std::launch::async, [&app] { return app.SelectFile("photo"); });
    // Still pending after 200 ms shows the request is waiting for a window and has not failed at
    // once.
    EXPECT_EQ(chosen.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);

    // startup hands over the shell, which releases the pending call. The dialog must then be asked
    // exactly once.
    app.startup(shell);
    const auto answer = chosen.get();
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(*answer, "/tmp/photo.png");
    EXPECT_EQ(shell->titles.size(), 1u);
}

// A stand-in for xdg-open on PATH: it writes its process id and arguments to
// a record, then stays until the test lets it go (or 20 seconds pass).
class OutputFolderTest : public test::AppFixture {
protected:
    void SetUp() override
    {
        // The script writes its pid ($$), its argument count ($#) and each argument on its own
        // line to record.tmp. It then renames the file to record, so a reader never sees a
        // half-written file. Last, it polls for release up to 200 × 0.1 s = 20 s.
        writeFile(root / "bin/xdg-open",
            "#!/bin/sh\n"
            "printf '%s\\n' \"$$\" \"$#\" \"$@\" > '" + root / "record.tmp" + "'\n"
            "/bin/mv '" + root / "record.tmp" + "' '" + root / "record" + "'\n"
            "i=0\n"
            "while [ ! -e '" + root / "release" + "' ] && [ $i -lt 200 ]; do /bin/sleep 0.1; i=$((i+1)); done\n",
            0755);
        // With PATH holding only root/bin, "xdg-open" can only resolve to the script.
        environment.set("PATH", root / "bin");
    }

    // Polls up to 200 × 50 ms = 10 s and gives nullopt if no record appears.
    std::optional<std::string> waitForRecord()
    {
        for (int i = 0; i < 200; ++i) {
            if (std::filesystem::exists(root / "record"))
                return readFile(root / "record");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }
};

TEST_F(OutputFolderTest, BeforeTheFirstCVTheFolderIsMissing)
{
    auto app = startApp();
    const Status opened = app->OpenOutputFolder();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text, "le dossier de sortie n'existe pas encore");
    // The Kestrova data folder exists while output does not, so the call must not create the
    // folder it is asked to open.
    EXPECT_TRUE(std::filesystem::is_directory(root / "data/Kestrova"));
    EXPECT_FALSE(std::filesystem::exists(root / "data/Kestrova/output"));
    // The wait gives a wrongly launched opener time to leave its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(root / "record"));
}

TEST_F(OutputFolderTest, OpensTheFolderWithoutWaitingAndLeavesNoZombie)
{
    std::filesystem::create_directories(root / "data/Kestrova/output");
    auto app = startApp();
    const Status opened = app->OpenOutputFolder();
    ASSERT_TRUE(opened) << opened.error().text;

    const auto record = waitForRecord();
    ASSERT_TRUE(record) << "the file manager was not started";
    std::istringstream lines(*record);
    std::string pid, count, argument;
    std::getline(lines, pid);
    std::getline(lines, count);
    std::getline(lines, argument);
    // A count of "1" means the folder's absolute path is the only argument.
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, root / "data/Kestrova/output");

    // The operation has returned while the file manager still runs.
    const pid_t child = std::stoi(pid);
    // Signal 0 only checks that the pid exists. The script is still waiting for release, so
    // success shows OpenOutputFolder returned without waiting for it.
    EXPECT_EQ(::kill(child, 0), 0);

    // Once it ends it is reaped: the process id disappears entirely.
    writeFile(root / "release", "");
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        // A zombie still answers kill(pid, 0) with success. Only after it is reaped does the call
        // fail with ESRCH, so ESRCH proves the App collected the child.
        gone = ::kill(child, 0) != 0 && errno == ESRCH;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << "the ended file manager was left as a zombie";
}

TEST_F(OutputFolderTest, MissingFileManagerIsReportedAsItComes)
{
    std::filesystem::create_directories(root / "data/Kestrova/output");
    // PATH now names a folder that does not exist, so no xdg-open can be found.
    environment.set("PATH", root / "empty");
    auto app = startApp();
    const Status opened = app->OpenOutputFolder();
    ASSERT_FALSE(opened);
    // The exec failure text is expected verbatim, with no wrapping prefix.
    EXPECT_EQ(opened.error().text, "exec: \"xdg-open\": No such file or directory");
}

} // namespace
} // namespace kestrova
