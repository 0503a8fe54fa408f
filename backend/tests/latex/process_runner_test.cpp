/*
 * Tests runProcess, which starts a program with arguments, a working folder, extra environment
 * variables and an optional time limit, cancellation token and output cap. It returns either an
 * outcome, holding the merged output, the exit status and the timedOut and cancelled flags, or an
 * error when the program cannot start. Most cases run /bin/sh -c scripts built by shell(). The
 * kill tests start a background grandchild that writes its pid to a file, then use /proc to
 * confirm it died along with its parent's group.
 */
#include "platform/process_runner.hpp"

#include "latex_test_support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace kestrova::platform {
namespace {

using testing::TempDir;
using testing::exists;
using testing::readFile;

// Builds a request that runs the script through "/bin/sh -c"; every other request field keeps its
// default.
ProcessRequest shell(std::string script)
{
    ProcessRequest request;
    request.program = "/bin/sh";
    request.arguments = { "-c", std::move(script) };
    return request;
}

TEST(RunProcess, CapturesBothStreamsInOrderWithItsStatus)
{
    // "two" goes to stderr between two stdout lines, so the expected output shows both streams
    // land in one buffer in write order.
    const auto outcome = runProcess(shell("echo one; echo two >&2; echo three; exit 7"));
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(outcome->output, "one\ntwo\nthree\n");
    EXPECT_EQ(outcome->exitStatus, 7);
    EXPECT_FALSE(outcome->timedOut);
}

TEST(RunProcess, RunsInTheFolderWithTheExtraEnvironmentAndNoInput)
{
    TempDir dir;
    // INHERITED checks that the caller's environment passes through, REPLACED that an extra entry
    // overrides an inherited one, and ADDED that new names are set.
    const testing::ScopedEnv inherited("KESTROVA_RUNNER_INHERITED", "kept");
    const testing::ScopedEnv replaced("KESTROVA_RUNNER_REPLACED", "old");
    // The script prints, one per line: its folder, the three variables, "end" after cat returns,
    // its process group id and its pid. tr strips the padding ps puts around the group id.
    auto request = shell("pwd; echo \"$KESTROVA_RUNNER_INHERITED $KESTROVA_RUNNER_REPLACED $KESTROVA_RUNNER_ADDED\"; "
                         "cat; echo end; kill -0 $$ && ps -o pgid= -p $$ | tr -d ' '; echo $$");
    request.workingDirectory = dir.path();
    request.extraEnvironment = { { "KESTROVA_RUNNER_REPLACED", "new" }, { "KESTROVA_RUNNER_ADDED", "added" } };

    const auto outcome = runProcess(request);

    ASSERT_TRUE(outcome) << outcome.error().text;
    // cat reads /dev/null and ends at once; the child leads a group of its own.
    std::istringstream lines(outcome->output);
    std::string folder, variables, end, group, pid;
    std::getline(lines, folder);
    std::getline(lines, variables);
    std::getline(lines, end);
    std::getline(lines, group);
    std::getline(lines, pid);
    EXPECT_EQ(folder, dir.path());
    EXPECT_EQ(variables, "kept new added");
    EXPECT_EQ(end, "end");
    EXPECT_EQ(group, pid);
}

TEST(RunProcess, RelativeProgramPathIsTakenAgainstTheCallersFolder)
{
    TempDir caller;
    TempDir elsewhere;
    // The script prints its own folder, so the output shows it ran in "elsewhere" while being
    // found relative to "caller".
    testing::writeFile(caller / "bin/tool", "#!/bin/sh\necho ran in \"$(pwd)\"\n");
    // owner_all makes the script executable; without it the start would fail rather than test path
    // resolution.
    std::filesystem::permissions(caller / "bin/tool", std::filesystem::perms::owner_all);
    const testing::ScopedWorkingDirectory cwd(caller.path());
    ProcessRequest request;
    request.program = "bin/tool";
    request.workingDirectory = elsewhere.path();

    const auto outcome = runProcess(request);

    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_EQ(outcome->output, "ran in " + elsewhere.path() + "\n");
}

// True while the process exists and is not a zombie.
bool isRunning(const std::string& pid)
{
    // A process that no longer exists has no stat file, so getline fails and the function returns
    // false.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    // The stat line reads "pid (name) state ...", and the name may itself contain spaces or
    // parentheses. The last ')' is therefore used, and the state letter sits two characters after
    // it.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST(RunProcess, TimeLimitKillsTheWholeGroup)
{
    TempDir dir;
    // The background sh records its pid and would touch "late" after 30 seconds; the foreground
    // sleep keeps the parent alive far beyond the limit.
    auto request = shell("echo started; sh -c 'echo $$ > child.pid; sleep 30; touch late' & sleep 30; echo never");
    request.workingDirectory = dir.path();
    request.timeLimit = std::chrono::milliseconds(500);

    const auto started = std::chrono::steady_clock::now();
    const auto outcome = runProcess(request);
    const auto elapsed = std::chrono::steady_clock::now() - started;

    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_TRUE(outcome->timedOut);
    EXPECT_EQ(outcome->output, "started\n");
    // A killed child reports 128 plus the signal number, as shells do.
    EXPECT_EQ(outcome->exitStatus, 128 + SIGKILL);
    // Finishing within five seconds proves the run did not wait for either 30-second sleep.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    // The background child went with its parent.
    std::string childPid = readFile(dir / "child.pid");
    // Strips the newline echo wrote after the pid.
    childPid.erase(childPid.find_last_not_of('\n') + 1);
    ASSERT_FALSE(childPid.empty());
    // The short pause lets the killed grandchild finish dying before /proc is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(isRunning(childPid));
}

TEST(RunProcess, CancellationKillsTheWholeGroupAtOnce)
{
    TempDir dir;
    auto request = shell("echo started; sh -c 'echo $$ > child.pid; sleep 30; touch late' & sleep 30; echo never");
    request.workingDirectory = dir.path();
    // With a 60-second limit only the token can end the run within the test, so timedOut must stay
    // false.
    request.timeLimit = std::chrono::seconds(60);
    CancellationToken token;
    request.cancellation = &token;
    std::thread canceller([&token, &dir] {
        // Once the background child is running.
        while (!exists(dir / "child.pid"))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        token.cancel();
    });

    const auto outcome = runProcess(request);
    canceller.join();

    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_TRUE(outcome->cancelled);
    EXPECT_FALSE(outcome->timedOut);
    EXPECT_EQ(outcome->exitStatus, 128 + SIGKILL);
    std::string childPid = readFile(dir / "child.pid");
    childPid.erase(childPid.find_last_not_of('\n') + 1);
    ASSERT_FALSE(childPid.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(isRunning(childPid));
    // "late" would only appear if the background sleep had completed, which the kill prevents.
    EXPECT_FALSE(exists(dir / "late"));
}

// A token already cancelled before the call still yields an outcome, not an error, with the
// cancelled flag and a SIGKILL status.
TEST(RunProcess, TokenCancelledBeforeTheStartStopsTheChildAtOnce)
{
    CancellationToken token;
    token.cancel();
    auto request = shell("sleep 30");
    request.cancellation = &token;
    const auto outcome = runProcess(request);
    ASSERT_TRUE(outcome) << outcome.error().text;
    EXPECT_TRUE(outcome->cancelled);
    EXPECT_EQ(outcome->exitStatus, 128 + SIGKILL);
}

TEST(RunProcess, KeepsTheTailOfLongOutput)
{
    auto request = shell("i=0; while [ $i -lt 3000 ]; do echo line$i; i=$((i+1)); done");
    request.maxOutputBytes = 20;
    const auto outcome = runProcess(request);
    ASSERT_TRUE(outcome) << outcome.error().text;
    // Only the last 20 bytes are kept: "line2998\nline2999\n" is 18 bytes, and the remaining two
    // come from the end of "line2997\n", giving "7\n".
    EXPECT_EQ(outcome->output, "7\nline2998\nline2999\n");
}

TEST(RunProcess, ProgramThatCannotStartIsAnError)
{
    TempDir dir;
    struct Case {
        const char* name;
        ProcessRequest request;
        std::string expected;
    };
    ProcessRequest missing;
    missing.program = dir / "no-such-program";
    ProcessRequest badFolder = shell("true");
    // The error names /bin/sh even though the program exists, because the missing working folder
    // fails the start of that program.
    badFolder.workingDirectory = dir / "no-such-folder";
    const Case cases[] = {
        { "missing program", missing, "failed to start " + missing.program + ": No such file or directory" },
        { "missing working folder", badFolder, "failed to start /bin/sh: No such file or directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = runProcess(c.request);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().text, c.expected);
    }
}

} // namespace
} // namespace kestrova::platform
