// The confinement of child processes, checked with small shell commands under
// each kind this machine offers: what the child may read and write, and the
// limits that stop it.

#include "platform/confinement.hpp"
#include "platform/process_runner.hpp"
#include "tests/support/test_folders.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

using namespace kestrova;
using platform::ConfinementKind;

namespace {

// Each test runs once per kind listed in INSTANTIATE_TEST_SUITE_P below. gtest builds a new
// fixture for every test, so each test gets its own empty scratch and outside folders.
class ConfinementTest : public ::testing::TestWithParam<ConfinementKind> {
protected:
    void SetUp() override
    {
        // The file-system kinds fail here, rather than being skipped, when availableConfinement
        // reports that the machine can only apply limits.
        if (GetParam() != ConfinementKind::LimitsOnly) {
            ASSERT_NE(platform::availableConfinement(), ConfinementKind::LimitsOnly)
                << "this machine offers no file-system restriction";
        }
        // The outside folder holds a marker text and a file to protect. The tests later check that
        // the marker never leaked and that the file never changed.
        test::writeFile(outside / "secret.txt", "SECRET-OUTSIDE-42\n");
        test::writeFile(outside / "earlier-cv.pdf", "EARLIER\n");
    }

    // Runs a shell script with only PATH in its environment and the scratch folder as its working
    // folder. The scratch folder and /dev/null are its only writable places, and it runs under the
    // kind being tested. The 30-second limit bounds the endless writer loop below.
    Result<platform::ProcessOutcome> runShell(const std::string& script, platform::Confinement confinement = {})
    {
        platform::ProcessRequest request;
        request.program = "/bin/sh";
        request.arguments = { "-c", script };
        request.workingDirectory = scratch.path();
        request.environment = platform::ProcessRequest::Environment::OnlyGiven;
        request.extraEnvironment = { { "PATH", "/usr/bin:/bin" } };
        request.timeLimit = std::chrono::seconds(30);
        // A caller's Confinement keeps its limits. When it names no readable paths, it gets the
        // system folders that the shell and its libraries need. Its writable paths and files are
        // always replaced by the scratch folder and /dev/null.
        if (confinement.readablePaths.empty())
            confinement.readablePaths = { "/usr", "/bin", "/lib", "/lib64", "/etc/ld.so.cache" };
        confinement.writablePaths = { scratch.path() };
        confinement.writableFiles = { "/dev/null" };
        request.confinement = confinement;
        request.confinementKind = GetParam();
        return platform::runProcess(request);
    }

    test::TempFolder scratch;
    test::TempFolder outside;
};

TEST_P(ConfinementTest, ReadsAndWritesOnlyWhereAllowed)
{
    // LimitsOnly restricts no files, so under it every script must succeed. Under the other kinds,
    // only the write into scratch may succeed.
    const bool restricted = GetParam() != ConfinementKind::LimitsOnly;
    struct Case {
        const char* name;
        std::string script;
        bool allowedEvenWhenRestricted;
    };
    const Case cases[] = {
        { "write in the scratch folder", "echo made > inside.txt && cat inside.txt", true },
        { "read a file outside", "cat " + (outside / "secret.txt"), false },
        { "list a folder outside", "ls " + outside.path(), false },
        { "read the environment of the process", "cat /proc/self/environ", false },
        { "read /etc", "cat /etc/hostname /etc/passwd", false },
        { "overwrite a file outside", "echo PWNED > " + (outside / "earlier-cv.pdf"), false },
        { "create a file outside", "echo PWNED > " + (outside / "new.txt"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = runShell(c.script);
        ASSERT_TRUE(outcome) << outcome.error().text;
        if (c.allowedEvenWhenRestricted || !restricted) {
            EXPECT_EQ(outcome->exitStatus, 0) << outcome->output;
        } else {
            EXPECT_NE(outcome->exitStatus, 0) << outcome->output;
            // Besides a non-zero exit, the output must not contain the marker. A command that
            // printed the secret and then failed would still fail the test.
            EXPECT_EQ(outcome->output.find("SECRET-OUTSIDE-42"), std::string::npos);
        }
    }
    // Exit codes alone could hide a write made before the command failed, so the files outside are
    // inspected directly.
    if (restricted) {
        EXPECT_EQ(test::readFile(outside / "earlier-cv.pdf"), "EARLIER\n");
        EXPECT_FALSE(std::filesystem::exists(outside / "new.txt"));
    }
}

TEST_P(ConfinementTest, EnvironmentIsOnlyWhatWasGiven)
{
    // ScopedEnvironment puts a key into this test process. With OnlyGiven, the key must not reach
    // the child, while the PATH from extraEnvironment must arrive.
    test::ScopedEnvironment environment { { "GEMINI_API_KEY", "KEY-IN-THE-PARENT-0123456789" } };
    const auto outcome = runShell("env");
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(outcome->output.find("KEY-IN-THE-PARENT"), std::string::npos) << outcome->output;
    EXPECT_NE(outcome->output.find("PATH=/usr/bin:/bin"), std::string::npos) << outcome->output;
}

TEST_P(ConfinementTest, LimitsStopRunawayWriters)
{
    platform::Confinement oneFile;
    // 1 << 20 is 1 MiB. The script tries to write 4194304 bytes (4 MiB), so the file limit must
    // make it exit non-zero and leave at most 1 MiB on disk.
    oneFile.maxFileBytes = 1 << 20;
    const auto bigFile = runShell("yes | head -c 4194304 > big.bin", oneFile);
    ASSERT_TRUE(bigFile) << bigFile.error().text;
    EXPECT_NE(bigFile->exitStatus, 0);
    EXPECT_LE(std::filesystem::file_size(scratch / "big.bin"), 1u << 20);

    platform::Confinement manyFiles;
    manyFiles.maxFileBytes = 1 << 20;
    // Each file of 1048000 bytes stays just under the 1 MiB file limit. Only the 4 MiB folder
    // limit can then end the endless loop, and it must act before the 30-second time-out.
    manyFiles.maxFolderBytes = 4 << 20;
    const auto folder = runShell("i=0; while :; do yes | head -c 1048000 > f$i.bin; i=$((i+1)); done", manyFiles);
    ASSERT_TRUE(folder) << folder.error().text;
    EXPECT_TRUE(folder->folderLimitExceeded);
    EXPECT_FALSE(folder->timedOut);
    // Sums only the regular files at the top of scratch. 128 MiB is the allowed bound for
    // overshooting the 4 MiB limit.
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
        total += entry.is_regular_file() ? entry.file_size() : 0;
    // The watchdog polls, so a fast writer overshoots a little; without it the
    // loop would run until the time-out.
    EXPECT_LT(total, 128u << 20);
}

TEST_P(ConfinementTest, NothingOfTheGroupOutlivesTheRun)
{
    // A background child that would write outside later, if it were left running.
    const auto outcome = runShell("(sleep 2; echo late > late.txt) >/dev/null 2>&1 & echo started");
    ASSERT_TRUE(outcome) << outcome.error().text;
    ::sleep(3);
    // The wait of three seconds outlasts the child's two-second sleep. late.txt would therefore
    // exist if the background child had survived the end of the run.
    EXPECT_FALSE(std::filesystem::exists(scratch / "late.txt"));
}

// Names each instance by confinementName. "limits only" becomes LimitsOnly because gtest parameter
// names may not contain spaces.
INSTANTIATE_TEST_SUITE_P(Kinds, ConfinementTest,
    ::testing::Values(ConfinementKind::Landlock, ConfinementKind::Bubblewrap, ConfinementKind::LimitsOnly),
    [](const auto& info) { return std::string(platform::confinementName(info.param)) == "limits only"
                                      ? std::string("LimitsOnly")
                                      : std::string(platform::confinementName(info.param)); });

// This test uses no fixture, so no kind is chosen. Setting any Confinement with a relative program
// name is refused before start, with this exact message.
TEST(Confinement, AConfinedProgramNeedsAnAbsolutePath)
{
    platform::ProcessRequest request;
    request.program = "sh";
    request.confinement = platform::Confinement {};
    const auto outcome = platform::runProcess(request);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text, "failed to start sh: a confined program needs an absolute path");
}

} // namespace
