#pragma once

#include "core/cancellation.hpp"
#include "core/error.hpp"
#include "platform/confinement.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::platform {

// One child process to run to its end.
struct ProcessRequest {
    // Path of the program; a name without a slash is searched on PATH.
    std::string program;
    // Arguments after the program's own name.
    std::vector<std::string> arguments;
    // Working folder of the child; empty keeps the caller's.
    std::string workingDirectory;
    // Added to (or replacing in) a copy of the caller's environment.
    std::vector<std::pair<std::string, std::string>> extraEnvironment;
    // With OnlyGiven the child's environment is extraEnvironment alone.
    enum class Environment { Inherited, OnlyGiven };
    Environment environment = Environment::Inherited;
    // When set, the child runs confined (see confinement.hpp) in a session of
    // its own; the program must then be an absolute path.
    std::optional<Confinement> confinement;
    // The confinement's kind; empty means availableConfinement().
    std::optional<ConfinementKind> confinementKind;
    // When set, the child and everything it started in its process group are
    // killed once the limit has passed.
    std::optional<std::chrono::milliseconds> timeLimit;
    // Only the last bytes of the output are kept beyond this size.
    std::size_t maxOutputBytes = 8u << 20;
    // When given and cancelled, the child and its process group are killed at
    // once; the token is looked at every few tens of milliseconds.
    const CancellationToken* cancellation = nullptr;
};

struct ProcessOutcome {
    // Standard output and standard error together, in the order written.
    std::string output;
    // The exit code; for a child ended by a signal, 128 + the signal number.
    int exitStatus = 0;
    // True when the child was killed because it passed its time limit.
    bool timedOut = false;
    // True when a confined child was killed because the files it wrote passed
    // the confinement's folder limit.
    bool folderLimitExceeded = false;
    // True when the child was killed because the caller cancelled.
    bool cancelled = false;
};

// Starts the program with no shell, standard input from /dev/null and
// standard output and standard error on one pipe, in a process group of its
// own, and waits for it. Fails only when the child cannot be started.
Result<ProcessOutcome> runProcess(const ProcessRequest& request);

} // namespace kestrova::platform
