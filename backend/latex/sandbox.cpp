#include "latex/sandbox.hpp"

#include "platform/confinement.hpp"

#include <filesystem>

namespace kestrova::latex {

namespace {

// System places every TeX Live (Debian's or one installed by hand) reads from.
const std::vector<std::string> systemReadablePaths {
    "/usr/bin", "/bin", "/usr/lib", "/lib", "/lib64", "/usr/lib64", "/usr/libexec",
    "/usr/share/texlive", "/usr/share/texmf", "/usr/share/texmf-dist", "/usr/local/share/texmf",
    "/usr/share/fonts", "/usr/share/zoneinfo", "/var/lib/texmf", "/etc/texmf",
    "/etc/ld.so.cache", "/etc/localtime",
};

// The working files of a run stay below these limits.
constexpr std::uint64_t maxFileBytes = 64ull << 20;
constexpr std::uint64_t maxFolderBytes = 256ull << 20;

std::string parentOf(const std::filesystem::path& path)
{
    return path.parent_path().string();
}

} // namespace

std::vector<std::string> texReadablePaths(const std::string& pdflatexPath)
{
    auto paths = systemReadablePaths;
    std::error_code error;
    const auto program = std::filesystem::weakly_canonical(pdflatexPath, error);
    if (error)
        return paths;
    // TeX Live's own layout (TinyTeX, /usr/local/texlive/<year>, /opt):
    // <root>/bin/<architecture>/pdflatex. The whole root holds its trees.
    const auto folder = program.parent_path();
    if (folder.parent_path().filename() == "bin" && folder.parent_path().has_parent_path())
        paths.push_back(parentOf(folder.parent_path()));
    // Any other layout: at least the program's own folder, and the folder the
    // given path names when it was a link.
    paths.push_back(folder.string());
    paths.push_back(parentOf(std::filesystem::absolute(pdflatexPath, error)));
    return paths;
}

platform::ProcessRequest sandboxedPdflatexRun(const std::string& pdflatexPath, const std::string& scratchFolder,
    const std::string& texFileName, std::chrono::seconds timeLimit, HaltOnError halt)
{
    platform::ProcessRequest request;
    request.program = pdflatexPath;
    request.arguments = { "-no-shell-escape", "-interaction=nonstopmode" };
    if (halt == HaltOnError::Yes)
        request.arguments.push_back("-halt-on-error");
    request.arguments.push_back(texFileName);
    request.workingDirectory = scratchFolder;
    request.timeLimit = timeLimit;

    // Only what TeX needs: no key, nothing of the user's session. kpathsea's
    // per-user trees point into the scratch folder, where fonts it may
    // generate are written too.
    const auto programFolder = parentOf(std::filesystem::path(pdflatexPath));
    request.environment = platform::ProcessRequest::Environment::OnlyGiven;
    request.extraEnvironment = {
        { "PATH", programFolder + ":/usr/bin:/bin" },
        { "HOME", scratchFolder },
        { "TMPDIR", scratchFolder },
        { "LC_ALL", "C.UTF-8" },
        { "TEXMFHOME", scratchFolder + "/texmf" },
        { "TEXMFVAR", scratchFolder + "/texmf-var" },
        { "TEXMFCONFIG", scratchFolder + "/texmf-config" },
        { "openin_any", "p" },
        { "openout_any", "p" },
        { "shell_escape", "f" },
    };

    platform::Confinement confinement;
    confinement.readablePaths = texReadablePaths(pdflatexPath);
    confinement.writablePaths = { scratchFolder };
    confinement.writableFiles = { "/dev/null" };
    confinement.maxFileBytes = maxFileBytes;
    confinement.maxCpuSeconds = static_cast<std::uint64_t>(timeLimit.count()) + 5;
    confinement.maxFolderBytes = maxFolderBytes;
    request.confinement = std::move(confinement);
    return request;
}

std::string sandboxStatusNote()
{
    if (platform::availableConfinement() != platform::ConfinementKind::LimitsOnly)
        return {};
    return "LaTeX runs without a file-system sandbox on this system (neither Landlock nor bubblewrap is "
           "available): compilations are limited in time, size and environment only.";
}

} // namespace kestrova::latex
