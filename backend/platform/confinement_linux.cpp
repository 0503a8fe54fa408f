/*
 * Builds the Linux sandbox for child processes. The best available confinement is detected once,
 * prepared in the parent and applied in the child. PreparedConfinement::prepare turns a
 * Confinement into a Landlock ruleset descriptor or a bubblewrap command prefix, plus the resource
 * limits. applyInChild sets the limits and, unless bubblewrap is used, no-new-privileges and the
 * Landlock restriction in the calling process, and returns an errno value or 0. The prepared
 * object owns the ruleset descriptor: a move hands it over and destruction closes it.
 */
#include "platform/confinement_linux.hpp"

#include "core/file_io.hpp"
#include "platform/environment.hpp"
#include "platform/executable_search.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <linux/landlock.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace kestrova::platform {

namespace {

// Landlock's interface, spelled out here so that the program builds with the
// older kernel headers of Debian 12 and still uses what a newer kernel offers.
constexpr std::uint64_t fsExecute = 1ull << 0;
constexpr std::uint64_t fsWriteFile = 1ull << 1;
constexpr std::uint64_t fsReadFile = 1ull << 2;
constexpr std::uint64_t fsReadDir = 1ull << 3;
constexpr std::uint64_t fsRemoveDir = 1ull << 4;
constexpr std::uint64_t fsRemoveFile = 1ull << 5;
constexpr std::uint64_t fsMakeChar = 1ull << 6;
constexpr std::uint64_t fsMakeDir = 1ull << 7;
constexpr std::uint64_t fsMakeReg = 1ull << 8;
constexpr std::uint64_t fsMakeSock = 1ull << 9;
constexpr std::uint64_t fsMakeFifo = 1ull << 10;
constexpr std::uint64_t fsMakeBlock = 1ull << 11;
constexpr std::uint64_t fsMakeSym = 1ull << 12;
// The ABI notes give the first Landlock version that knows each right; handledFsRights adds these
// rights only from that version on.
constexpr std::uint64_t fsRefer = 1ull << 13;     // ABI 2
constexpr std::uint64_t fsTruncate = 1ull << 14;  // ABI 3
constexpr std::uint64_t fsIoctlDev = 1ull << 15;  // ABI 5
// Network rights use their own bit space, separate from the file-system rights.
constexpr std::uint64_t netBindTcp = 1ull << 0;   // ABI 4
constexpr std::uint64_t netConnectTcp = 1ull << 1;
constexpr std::uint64_t scopeAbstractUnixSocket = 1ull << 0; // ABI 6
constexpr std::uint64_t scopeSignal = 1ull << 1;
// With this flag, landlock_create_ruleset returns the highest supported ABI version instead of
// creating a ruleset.
constexpr unsigned createRulesetVersion = 1u << 0;
constexpr int rulePathBeneath = 1;

// Laid out like the kernel's ruleset attribute; the size passed at creation tells the kernel how
// many fields to read.
struct RulesetAttributes {
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0;
    std::uint64_t scoped = 0;
};

// Packed to 12 bytes to match the kernel's path-beneath attribute, which has no padding after the
// descriptor.
struct __attribute__((packed)) PathBeneathAttributes {
    std::uint64_t allowedAccess = 0;
    std::int32_t parentFd = -1;
};

// The only rights that a rule on a non-directory may carry; directory rights are removed for
// files.
constexpr std::uint64_t fileOnlyRights = fsExecute | fsWriteFile | fsReadFile | fsTruncate | fsIoctlDev;

int landlockAbi()
{
    // When Landlock is missing or disabled the call fails, and the ABI is taken as 0.
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, createRulesetVersion);
    return abi < 0 ? 0 : static_cast<int>(abi);
}

std::uint64_t handledFsRights(int abi)
{
    std::uint64_t rights = fsExecute | fsWriteFile | fsReadFile | fsReadDir | fsRemoveDir | fsRemoveFile
        | fsMakeChar | fsMakeDir | fsMakeReg | fsMakeSock | fsMakeFifo | fsMakeBlock | fsMakeSym;
    if (abi >= 2)
        rights |= fsRefer;
    if (abi >= 3)
        rights |= fsTruncate;
    if (abi >= 5)
        rights |= fsIoctlDev;
    return rights;
}

bool bubblewrapWorks(const std::string& bwrap)
{
    // User namespaces may be switched off; a trial run tells.
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    // In the child, stdio goes to /dev/null so the trial prints nothing. If exec fails the child
    // exits with 127, which counts as not working.
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        const char* argv[] = { bwrap.c_str(), "--ro-bind", "/", "/", "--unshare-all", "--die-with-parent",
            "--", "/bin/true", nullptr };
        ::execv(bwrap.c_str(), const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    // Retries waitpid while a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only a normal exit with code 0 counts as working.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<std::string> bubblewrapProgram()
{
    // Looks for bwrap in PATH, or in /usr/bin:/bin when PATH is unset.
    return findExecutableInPath("bwrap", environmentValue("PATH").value_or("/usr/bin:/bin"));
}

ConfinementKind detectConfinement()
{
    // Unset or "landlock" allows both Landlock and bubblewrap; "bubblewrap" skips Landlock; any
    // other value, "none" included, gives limits only.
    const auto chosen = environmentValue("KESTROVA_SANDBOX").value_or("");
    const bool landlockAllowed = chosen.empty() || chosen == "landlock";
    const bool bubblewrapAllowed = landlockAllowed || chosen == "bubblewrap";
    if (landlockAllowed && landlockAbi() >= 1)
        return ConfinementKind::Landlock;
    if (bubblewrapAllowed) {
        if (const auto bwrap = bubblewrapProgram(); bwrap && bubblewrapWorks(*bwrap))
            return ConfinementKind::Bubblewrap;
    }
    return ConfinementKind::LimitsOnly;
}

bool exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// Adds one "below this path" rule; paths that do not exist are skipped.
Status addPathRule(int rulesetFd, const std::string& path, std::uint64_t rights, std::uint64_t handled)
{
    // O_PATH opens the path without read rights, which is enough to name it in a rule. A path that
    // is missing, or that has a non-directory in its middle, is skipped; any other error fails the
    // ruleset.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Status {} : fail("open " + path + ": " + systemErrorText(errno));
    struct stat status {};
    ::fstat(fd, &status);
    PathBeneathAttributes rule;
    // Rights are reduced to those the ruleset handles, and to file-only rights for a
    // non-directory. A file in writableFiles therefore keeps write and read, plus truncate from
    // ABI 3.
    rule.allowedAccess = rights & handled;
    if (!S_ISDIR(status.st_mode))
        rule.allowedAccess &= fileOnlyRights;
    rule.parentFd = fd;
    const long added = ::syscall(SYS_landlock_add_rule, rulesetFd, rulePathBeneath, &rule, 0);
    // errno is saved before close can overwrite it.
    const int saved = errno;
    ::close(fd);
    if (added != 0)
        return fail("landlock rule for " + path + ": " + systemErrorText(saved));
    return {};
}

Result<int> makeRuleset(const Confinement& confinement)
{
    const int abi = landlockAbi();
    if (abi < 1)
        return fail("Landlock is not available");
    const std::uint64_t handled = handledFsRights(abi);
    RulesetAttributes attributes;
    attributes.handledAccessFs = handled;
    // The size grows with the ABI, so an older kernel is given only the fields it knows.
    std::size_t size = sizeof(std::uint64_t);
    if (abi >= 4) {
        // No network at all: nothing is allowed to bind or connect.
        attributes.handledAccessNet = netBindTcp | netConnectTcp;
        size = 2 * sizeof(std::uint64_t);
    }
    if (abi >= 6) {
        // No signals to processes outside, no abstract sockets outside.
        attributes.scoped = scopeAbstractUnixSocket | scopeSignal;
        size = 3 * sizeof(std::uint64_t);
    }
    const long fd = ::syscall(SYS_landlock_create_ruleset, &attributes, size, 0);
    if (fd < 0)
        return fail(std::string("landlock ruleset: ") + systemErrorText(errno));
    const int rulesetFd = static_cast<int>(fd);

    const std::uint64_t readRights = fsExecute | fsReadFile | fsReadDir;
    // Writable paths get every handled right; readable paths get only execute, read and directory
    // listing.
    const std::uint64_t writeRights = handled;
    const std::uint64_t writeFileRights = fsWriteFile | fsReadFile | fsTruncate;
    for (const auto& [paths, rights] : { std::pair { &confinement.readablePaths, readRights },
             std::pair { &confinement.writablePaths, writeRights },
             std::pair { &confinement.writableFiles, writeFileRights } }) {
        for (const auto& path : *paths) {
            // At the first failing rule the ruleset descriptor is closed and the error is
            // returned.
            if (auto added = addPathRule(rulesetFd, path, rights, handled); !added) {
                ::close(rulesetFd);
                return fail(added.error());
            }
        }
    }
    return rulesetFd;
}

std::vector<std::string> bubblewrapPrefix(const std::string& bwrap, const Confinement& confinement)
{
    // The child sees a new /dev and only the listed paths that exist, each mounted at the same
    // place, read-only or writable.
    std::vector<std::string> prefix { bwrap, "--die-with-parent", "--unshare-all", "--dev", "/dev" };
    for (const auto& path : confinement.readablePaths) {
        if (exists(path))
            prefix.insert(prefix.end(), { "--ro-bind", path, path });
    }
    for (const auto& path : confinement.writablePaths) {
        if (exists(path))
            prefix.insert(prefix.end(), { "--bind", path, path });
    }
    // "--" ends bwrap's options, so the child's command follows.
    prefix.push_back("--");
    return prefix;
}

} // namespace

ConfinementKind availableConfinement()
{
    // call_once runs the detection, including the trial run of bwrap, once per process, even when
    // several threads ask at the same time.
    static std::once_flag once;
    static ConfinementKind kind = ConfinementKind::LimitsOnly;
    std::call_once(once, [] { kind = detectConfinement(); });
    return kind;
}

std::string_view confinementName(ConfinementKind kind)
{
    // A value outside the enum leaves the switch and gives "limits only".
    switch (kind) {
    case ConfinementKind::Landlock:
        return "Landlock";
    case ConfinementKind::Bubblewrap:
        return "bubblewrap";
    case ConfinementKind::LimitsOnly:
        break;
    }
    return "limits only";
}

namespace detail {

// Copies the limits, then builds the part the kind needs: a ruleset descriptor for Landlock, a
// command prefix for bubblewrap, nothing for limits only. Any failure returns the error instead of
// an object.
Result<PreparedConfinement> PreparedConfinement::prepare(const Confinement& confinement, ConfinementKind kind)
{
    PreparedConfinement prepared;
    prepared.m_kind = kind;
    prepared.m_maxFileBytes = confinement.maxFileBytes;
    prepared.m_maxCpuSeconds = confinement.maxCpuSeconds;
    prepared.m_maxMemoryBytes = confinement.maxMemoryBytes;
    if (kind == ConfinementKind::Landlock) {
        auto ruleset = makeRuleset(confinement);
        if (!ruleset)
            return fail(ruleset.error());
        prepared.m_rulesetFd = *ruleset;
    } else if (kind == ConfinementKind::Bubblewrap) {
        const auto bwrap = bubblewrapProgram();
        if (!bwrap)
            return fail("bubblewrap (bwrap) is not installed");
        prepared.m_commandPrefix = bubblewrapPrefix(*bwrap, confinement);
    }
    return prepared;
}

// The source's descriptor is set to -1, so only one object closes it.
PreparedConfinement::PreparedConfinement(PreparedConfinement&& other) noexcept
    : m_kind(other.m_kind)
    , m_rulesetFd(std::exchange(other.m_rulesetFd, -1))
    , m_maxFileBytes(other.m_maxFileBytes)
    , m_maxCpuSeconds(other.m_maxCpuSeconds)
    , m_maxMemoryBytes(other.m_maxMemoryBytes)
    , m_commandPrefix(std::move(other.m_commandPrefix))
{
}

PreparedConfinement::~PreparedConfinement()
{
    if (m_rulesetFd >= 0)
        ::close(m_rulesetFd);
}

int PreparedConfinement::applyInChild() const noexcept
{
    const auto limit = [](int resource, std::uint64_t value) {
        // The soft and hard limits are both set to the value, so the process cannot raise them
        // again.
        const rlimit bound { static_cast<rlim_t>(value), static_cast<rlim_t>(value) };
        return ::setrlimit(resource, &bound);
    };
    // Core dumps are turned off too; the first limit that fails returns its errno.
    if (limit(RLIMIT_FSIZE, m_maxFileBytes) != 0 || limit(RLIMIT_CPU, m_maxCpuSeconds) != 0
        || limit(RLIMIT_AS, m_maxMemoryBytes) != 0 || limit(RLIMIT_CORE, 0) != 0)
        return errno;
    if (m_kind == ConfinementKind::Bubblewrap)
        return 0; // bubblewrap sets no-new-privileges itself
    // No-new-privileges is set before landlock_restrict_self, which the kernel refuses to an
    // unprivileged process without it.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    if (m_kind == ConfinementKind::Landlock && ::syscall(SYS_landlock_restrict_self, m_rulesetFd, 0) != 0)
        return errno;
    return 0;
}

// Adds up the sizes of regular files below each path. symlink_status keeps links from being
// followed or counted. Each entry's error is cleared so one unreadable file does not stop the
// walk, while an error from increment ends the walk of that path. A path that cannot be opened
// adds nothing.
std::uint64_t bytesBelow(const std::vector<std::string>& paths)
{
    std::uint64_t total = 0;
    for (const auto& path : paths) {
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(path, error), end;
        for (; !error && it != end; it.increment(error)) {
            const auto status = it->symlink_status(error);
            if (!error && std::filesystem::is_regular_file(status)) {
                const auto size = it->file_size(error);
                if (!error)
                    total += size;
            }
            error.clear();
        }
    }
    return total;
}

} // namespace detail

} // namespace kestrova::platform
