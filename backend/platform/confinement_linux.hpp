#pragma once

#include "core/error.hpp"
#include "platform/confinement.hpp"

#include <cstdint>
#include <string>
#include <vector>

// The parts of confinement that the process runner uses around fork and exec.
namespace kestrova::platform::detail {

// Everything the child needs, made before fork so that the child itself only
// makes system calls (no allocation between fork and exec).
class PreparedConfinement {
public:
    static Result<PreparedConfinement> prepare(const Confinement& confinement, ConfinementKind kind);
    PreparedConfinement(PreparedConfinement&& other) noexcept;
    PreparedConfinement& operator=(PreparedConfinement&&) = delete;
    ~PreparedConfinement();

    ConfinementKind kind() const { return m_kind; }

    // For bubblewrap: the program and arguments that go before the real
    // command line; empty for the other kinds.
    const std::vector<std::string>& commandPrefix() const { return m_commandPrefix; }

    // Runs in the child between fork and exec: resource limits, no new
    // privileges, and the Landlock rules. Async-signal-safe. Gives 0 or the
    // errno of the step that failed.
    int applyInChild() const noexcept;

private:
    PreparedConfinement() = default;
    ConfinementKind m_kind = ConfinementKind::LimitsOnly;
    int m_rulesetFd = -1;
    std::uint64_t m_maxFileBytes = 0;
    std::uint64_t m_maxCpuSeconds = 0;
    std::uint64_t m_maxMemoryBytes = 0;
    std::vector<std::string> m_commandPrefix;
};

// The bytes of the regular files below the paths, not following links.
std::uint64_t bytesBelow(const std::vector<std::string>& paths);

} // namespace kestrova::platform::detail
