#include "platform/process_runner.hpp"

#include "core/file_io.hpp"
#include "platform/environment.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

using Clock = std::chrono::steady_clock;

// After the group has been killed, output still in the pipe is read for at
// most this long; a process that left the group cannot hold the caller up.
constexpr auto drainAfterKill = std::chrono::seconds(2);

std::vector<std::string> childEnvironment(const ProcessRequest& request)
{
    std::vector<std::string> entries;
    for (const auto& text : environmentSnapshot()) {
        const auto name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [extraName, value] : request.extraEnvironment)
            replaced = replaced || extraName == name;
        if (!replaced)
            entries.push_back(text);
    }
    for (const auto& [name, value] : request.extraEnvironment)
        entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Owns the spawn attributes and file actions for the length of one start.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

void keepTail(std::string& output, std::size_t maxBytes)
{
    if (output.size() > maxBytes)
        output.erase(0, output.size() - maxBytes);
}

int decodeWaitStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

Result<ProcessOutcome> runProcess(const ProcessRequest& request)
{
    // The child changes folder before it starts the program, so a relative
    // program path is taken against the caller's folder here.
    std::string program = request.program;
    if (program.find('/') != std::string::npos && program.front() != '/') {
        std::error_code ignored;
        const auto absolute = std::filesystem::absolute(program, ignored);
        if (!absolute.empty())
            program = absolute.string();
    }
    std::vector<std::string> argumentTexts { program };
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    auto environmentTexts = childEnvironment(request);
    auto argv = pointers(argumentTexts);
    auto envp = pointers(environmentTexts);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return fail("failed to start " + request.program + ": " + systemErrorText(errno));

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], STDERR_FILENO);
    if (!request.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingDirectory.c_str());

    // A group of its own, so that a time-out can kill every process the child
    // started; default signal handling and an empty mask whatever the caller set.
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : { SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2 })
        sigaddset(&defaults, signal);
    posix_spawnattr_setflags(&setup.attributes,
        POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigmask(&setup.attributes, &emptyMask);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);

    pid_t pid = 0;
    const bool searchPath = program.find('/') == std::string::npos;
    const int spawnError = searchPath
        ? posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data())
        : posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    ::close(pipeEnds[1]);
    if (spawnError != 0) {
        ::close(pipeEnds[0]);
        return fail("failed to start " + request.program + ": " + systemErrorText(spawnError));
    }

    ProcessOutcome outcome;
    const auto started = Clock::now();
    Clock::time_point killedAt {};
    char buffer[65536];
    while (true) {
        int waitMs = -1;
        if (outcome.timedOut) {
            const auto left = drainAfterKill - (Clock::now() - killedAt);
            waitMs = left <= Clock::duration::zero()
                ? 0
                : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        } else if (request.timeLimit) {
            const auto left = *request.timeLimit - (Clock::now() - started);
            waitMs = left <= Clock::duration::zero()
                ? 0
                : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        pollfd watched { pipeEnds[0], POLLIN, 0 };
        const int ready = ::poll(&watched, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            if (outcome.timedOut)
                break;
            ::kill(-pid, SIGKILL);
            outcome.timedOut = true;
            killedAt = Clock::now();
            continue;
        }
        if (ready < 0)
            break;
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        outcome.output.append(buffer, static_cast<std::size_t>(got));
        if (outcome.output.size() > 2 * request.maxOutputBytes)
            keepTail(outcome.output, request.maxOutputBytes);
    }
    ::close(pipeEnds[0]);
    keepTail(outcome.output, request.maxOutputBytes);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exitStatus = decodeWaitStatus(status);
    return outcome;
}

} // namespace kestrova::platform
