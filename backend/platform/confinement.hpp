#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::platform {

// What a confined child process may touch, and how much it may use. The child
// and everything it starts keep these to their end.
struct Confinement {
    // Read (and execute) below these paths; a path that does not exist is skipped.
    std::vector<std::string> readablePaths;
    // Read, write, create and remove below these paths.
    std::vector<std::string> writablePaths;
    // Files that may be opened for writing but not replaced (such as /dev/null).
    std::vector<std::string> writableFiles;
    // No single file written may grow past this (RLIMIT_FSIZE).
    std::uint64_t maxFileBytes = 64ull << 20;
    // Processor time of each process (RLIMIT_CPU).
    std::uint64_t maxCpuSeconds = 120;
    // Address space of each process (RLIMIT_AS).
    std::uint64_t maxMemoryBytes = 2ull << 30;
    // The files below writablePaths together; watched while the child runs,
    // and the child's group is killed when they pass it.
    std::uint64_t maxFolderBytes = 256ull << 20;
};

// How the file-system restriction of a confinement is enforced.
enum class ConfinementKind {
    // The kernel's Landlock rules, applied to the child itself.
    Landlock,
    // The child runs inside bubblewrap's private mount namespace.
    Bubblewrap,
    // Neither is available: environment and resource limits only.
    LimitsOnly,
};

// The strongest kind this machine offers, found once. KESTROVA_SANDBOX
// ("landlock", "bubblewrap" or "none") chooses one instead; a choice the
// machine cannot honour falls back to the next weaker kind.
ConfinementKind availableConfinement();

// "Landlock", "bubblewrap" or "limits only", for status texts.
std::string_view confinementName(ConfinementKind kind);

} // namespace kestrova::platform
