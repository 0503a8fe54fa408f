/*
 * Runs one child process to its end and collects its merged output. runProcess makes a relative
 * program path absolute, prepares any confinement, and builds argv and the environment as owned
 * strings plus pointer arrays. It then starts the child with posix_spawn (spawnChild), or with
 * fork and exec when confined (forkConfinedChild). Both give the child's pid, which is also its
 * group id, and the read end of the output pipe. One poll loop reads output while watching the
 * time limit, the folder limit and the cancellation token, kills the whole group when one trips,
 * then reaps the child and decodes its status.
 */
#include "platform/process_runner.hpp"

#include "core/file_io.hpp"
#include "platform/confinement_linux.hpp"
#include "platform/environment.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

using Clock = std::chrono::steady_clock;

// After the group has been killed, output still in the pipe is read for at
// most this long; a process that left the group cannot hold the caller up.
constexpr auto drainAfterKill = std::chrono::seconds(2);

// Inherited entries come first, minus the API key variable and any name that extraEnvironment also
// gives; every extra pair follows in its own order. A name is the text before the first '='. For
// example, an inherited "PATH=/bin" with the extra pair {"PATH","/usr/bin"} ends as a single
// "PATH=/usr/bin" at the end. With OnlyGiven the list holds the extra pairs alone.
std::vector<std::string> childEnvironment(const ProcessRequest& request)
{
    std::vector<std::string> entries;
    const auto inherited = request.environment == ProcessRequest::Environment::Inherited
        ? environmentSnapshot()
        : std::vector<std::string> {};
    for (const auto& text : inherited) {
        const auto name = text.substr(0, text.find('='));
        // The key is the program's secret: no child needs it.
        if (name == "GEMINI_API_KEY")
            continue;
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

// The pointers point into the strings' own buffers, so texts must outlive the result and must not
// be resized or changed meanwhile; the trailing null ends the array as argv and envp require.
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

    // Both are set up in the constructor and released in the destructor, so every return from
    // spawnChild after setup frees them.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Drops bytes from the front so that at most maxBytes remain; 10 bytes with a limit of 4 keep the
// last 4, and a limit of 0 empties the string.
void keepTail(std::string& output, std::size_t maxBytes)
{
    if (output.size() > maxBytes)
        output.erase(0, output.size() - maxBytes);
}

// A normal exit gives its code; a death by signal gives 128 plus the signal, so SIGKILL (9) gives
// 137; any other status gives -1.
int decodeWaitStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Default handling for the signals a caller may have changed.
constexpr int resetSignals[] = { SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2 };

// A started child: its process id (also its group id) and the read end of the
// pipe that carries its output.
struct StartedChild {
    pid_t pid = -1;
    int outputFd = -1;
};

// Both pipe ends are close-on-exec. The write end reaches the program only through the dup2 onto
// descriptors 1 and 2, which clears that flag, so the read end sees end-of-file once the child and
// everything sharing those descriptors have closed them.
Result<StartedChild> spawnChild(const std::string& program, std::vector<char*>& argv, std::vector<char*>& envp,
    const ProcessRequest& request)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return fail("failed to start " + request.program + ": " + systemErrorText(errno));

    SpawnSetup setup;
    // File actions run in the child in the order they were added, before the program is executed.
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
    for (int signal : resetSignals)
        sigaddset(&defaults, signal);
    posix_spawnattr_setflags(&setup.attributes,
        POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 means a new group whose id is the child's pid, which kill(-pid) in runProcess relies
    // on.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setsigmask(&setup.attributes, &emptyMask);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);

    pid_t pid = 0;
    // Only a name without a slash goes through posix_spawnp's PATH search; runProcess has already
    // made a relative path with a slash absolute.
    const bool searchPath = program.find('/') == std::string::npos;
    const int spawnError = searchPath
        ? posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data())
        : posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    ::close(pipeEnds[1]);
    // The parent's write end is closed before the result is checked, so on success only the child
    // holds it and end-of-file can arrive.
    if (spawnError != 0) {
        ::close(pipeEnds[0]);
        return fail("failed to start " + request.program + ": " + systemErrorText(spawnError));
    }
    return StartedChild { pid, pipeEnds[0] };
}

// Starts a confined child with fork and exec: between the two the child only
// makes system calls prepared by the parent (limits, Landlock), then reports
// a failure to exec through a second pipe that closes on a successful exec.
Result<StartedChild> forkConfinedChild(std::vector<char*>& argv, std::vector<char*>& envp,
    const ProcessRequest& request, const detail::PreparedConfinement& confinement)
{
    // Everything the child will use is opened or computed before fork, so the child only makes
    // system calls on prepared values.
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0)
        return fail("failed to start " + request.program + ": /dev/null: " + systemErrorText(errno));
    int outputPipe[2];
    int errorPipe[2];
    if (::pipe2(outputPipe, O_CLOEXEC) != 0) {
        ::close(devNull);
        return fail("failed to start " + request.program + ": " + systemErrorText(errno));
    }
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        // errno is saved first because the close calls below may change it.
        const int saved = errno;
        ::close(devNull), ::close(outputPipe[0]), ::close(outputPipe[1]);
        return fail("failed to start " + request.program + ": " + systemErrorText(saved));
    }
    // The raw pointer is taken here so the child never touches the std::string object itself.
    const char* folder = request.workingDirectory.empty() ? nullptr : request.workingDirectory.c_str();

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Writes the errno as raw bytes on the error pipe and leaves with 127 through _exit, which
        // runs no exit handlers; the parent reads a full int as a failed start.
        const auto die = [&](int error) {
            while (::write(errorPipe[1], &error, sizeof error) < 0 && errno == EINTR) {
            }
            ::_exit(127);
        };
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        for (int signal : resetSignals)
            ::sigaction(signal, &defaultAction, nullptr);
        sigset_t emptyMask;
        sigemptyset(&emptyMask);
        ::sigprocmask(SIG_SETMASK, &emptyMask, nullptr);
        // Standard input becomes /dev/null, and standard output and standard error share the
        // output pipe, as in spawnChild.
        if (::dup2(devNull, STDIN_FILENO) < 0 || ::dup2(outputPipe[1], STDOUT_FILENO) < 0
            || ::dup2(outputPipe[1], STDERR_FILENO) < 0)
            die(errno);
        if (folder && ::chdir(folder) != 0)
            die(errno);
        // No descriptor of this process reaches the program except the three.
        ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
        // The close_range call just above only marks descriptors from 3 up close-on-exec rather
        // than closing them, so the error pipe's write end stays usable by die until a successful
        // execve closes it. The confinement goes on last, after chdir and the descriptor setup.
        if (const int error = confinement.applyInChild(); error != 0)
            die(error);
        ::execve(argv[0], argv.data(), envp.data());
        // Reached only when execve failed; its errno goes to the parent.
        die(errno);
    }
    // errno is read right after fork, before the closes below can change it; it is used only when
    // pid is negative.
    const int forkError = errno;
    ::close(devNull);
    ::close(outputPipe[1]);
    ::close(errorPipe[1]);
    if (pid < 0) {
        ::close(outputPipe[0]), ::close(errorPipe[0]);
        return fail("failed to start " + request.program + ": " + systemErrorText(forkError));
    }
    int childError = 0;
    ssize_t got;
    // Blocks until the child either writes an errno or execs; a successful exec closes the child's
    // write end and, with the parent's copy closed above, read returns 0.
    while ((got = ::read(errorPipe[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    ::close(errorPipe[0]);
    // A full int means the child reported an error and exited with 127; it is reaped here so that
    // no zombie remains.
    if (got == sizeof childError) {
        ::close(outputPipe[0]);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return fail("failed to start " + request.program + ": " + systemErrorText(childError));
    }
    return StartedChild { pid, outputPipe[0] };
}

// How often the folder limit of a confined child is checked.
constexpr auto folderWatchInterval = std::chrono::milliseconds(200);
// How often a cancellable run looks at its token.
constexpr auto cancellationWatchInterval = std::chrono::milliseconds(25);

} // namespace

Result<ProcessOutcome> runProcess(const ProcessRequest& request)
{
    // The child changes folder before it starts the program, so a relative
    // program path is taken against the caller's folder here.
    std::string program = request.program;
    // For example "bin/tool" becomes the caller's folder joined with "bin/tool", while "tool"
    // stays a PATH name and "/usr/bin/tool" is unchanged; when absolute fails the path is kept as
    // it was.
    if (program.find('/') != std::string::npos && program.front() != '/') {
        std::error_code ignored;
        const auto absolute = std::filesystem::absolute(program, ignored);
        if (!absolute.empty())
            program = absolute.string();
    }

    std::optional<detail::PreparedConfinement> confinement;
    if (request.confinement) {
        // Checked after the rewrite above, so a confined "./tool" is accepted while a bare "tool"
        // is refused.
        if (program.front() != '/')
            return fail("failed to start " + request.program + ": a confined program needs an absolute path");
        auto prepared = detail::PreparedConfinement::prepare(*request.confinement,
            request.confinementKind.value_or(availableConfinement()));
        if (!prepared)
            return fail("failed to start " + request.program + ": " + prepared.error().text);
        confinement.emplace(std::move(*prepared));
    }

    // With a command prefix, argv[0] is the wrapper and the real program becomes one of its
    // arguments; execve in forkConfinedChild runs argv[0].
    std::vector<std::string> argumentTexts;
    if (confinement)
        argumentTexts = confinement->commandPrefix();
    argumentTexts.push_back(program);
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    auto environmentTexts = childEnvironment(request);
    // argv and envp point into argumentTexts and environmentTexts, which stay alive and unchanged
    // until the child has started.
    auto argv = pointers(argumentTexts);
    auto envp = pointers(environmentTexts);

    const auto started = confinement ? forkConfinedChild(argv, envp, request, *confinement)
                                     : spawnChild(program, argv, envp, request);
    if (!started)
        return fail(started.error());
    const pid_t pid = started->pid;
    const int outputFd = started->outputFd;
    const bool watchFolder = request.confinement && request.confinement->maxFolderBytes > 0;

    ProcessOutcome outcome;
    const auto startedAt = Clock::now();
    Clock::time_point killedAt {};
    // The negative pid signals the child's whole group; the time of the kill starts the drain
    // window.
    const auto killGroup = [&] {
        ::kill(-pid, SIGKILL);
        killedAt = Clock::now();
    };
    char buffer[65536];
    bool killed = false;
    // Each pass picks a poll timeout, polls the pipe, then handles cancellation, the folder limit,
    // a timeout and data, in that order.
    while (true) {
        // -1 waits without limit; after a kill the wait is the rest of the drain window, otherwise
        // the rest of the time limit, rounded up so poll does not wake just before it ends.
        int waitMs = -1;
        if (killed) {
            const auto left = drainAfterKill - (Clock::now() - killedAt);
            waitMs = left <= Clock::duration::zero()
                ? 0
                : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        } else if (request.timeLimit) {
            const auto left = *request.timeLimit - (Clock::now() - startedAt);
            waitMs = left <= Clock::duration::zero()
                ? 0
                : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        // The watches shorten the wait to 200 and 25 ms: with 1000 ms left, a folder watch and a
        // token, the wait becomes 25 ms. After a kill neither shortens it.
        if (watchFolder && !killed && (waitMs < 0 || waitMs > folderWatchInterval.count()))
            waitMs = static_cast<int>(folderWatchInterval.count());
        if (request.cancellation && !killed && (waitMs < 0 || waitMs > cancellationWatchInterval.count()))
            waitMs = static_cast<int>(cancellationWatchInterval.count());
        pollfd watched { outputFd, POLLIN, 0 };
        const int ready = ::poll(&watched, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (!killed && isCancelled(request.cancellation)) {
            // Output still in the pipe is of no use to a caller that gave up.
            outcome.cancelled = true;
            killGroup();
            break;
        }
        // The scan runs after every poll return, including those woken by output, so its cost
        // grows with both the tree's size and how often the child writes.
        if (!killed && watchFolder
            && detail::bytesBelow(request.confinement->writablePaths) > request.confinement->maxFolderBytes) {
            outcome.folderLimitExceeded = true;
            killed = true;
            killGroup();
            // continue keeps reading until end-of-file or until drainAfterKill has passed since
            // the kill.
            continue;
        }
        // After a kill a timeout means the drain window ran out; otherwise it may be the time
        // limit or just a watch interval.
        if (ready == 0) {
            if (killed)
                break;
            if (request.timeLimit && Clock::now() - startedAt >= *request.timeLimit) {
                outcome.timedOut = true;
                killed = true;
                killGroup();
            }
            continue;
        }
        if (ready < 0)
            break;
        const ssize_t got = ::read(outputFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 is end-of-file: every write end is closed, normally because the child and its group
        // have ended.
        if (got <= 0)
            break;
        outcome.output.append(buffer, static_cast<std::size_t>(got));
        // Trimming only past twice the limit keeps erase calls rare; with a 1 MiB limit the text
        // grows to just over 2 MiB before being cut back to the last 1 MiB.
        if (outcome.output.size() > 2 * request.maxOutputBytes)
            keepTail(outcome.output, request.maxOutputBytes);
    }
    ::close(outputFd);
    // The final trim makes the output at most maxOutputBytes long.
    keepTail(outcome.output, request.maxOutputBytes);
    // Whatever the child left running in its group ends with it.
    if (request.confinement)
        ::kill(-pid, SIGKILL);

    int status = 0;
    // Blocks until the child ends; a child that closed its output but keeps running holds the
    // caller here until it exits.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // For example a child killed by the time limit reports 137 with timedOut set.
    outcome.exitStatus = decodeWaitStatus(status);
    return outcome;
}

} // namespace kestrova::platform
