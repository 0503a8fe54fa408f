#pragma once

#include "core/error.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform {
class RegistrySource;
}

namespace kestrova::latex {

// The places tried, in order, when pdflatex is not found through PATH.
struct SearchRoots {
    // Home of the per-user installations; nothing means $HOME.
    std::optional<std::string> home;
    // Each folder inside (one per TeX Live year) gives bin/<arch>-linux/pdflatex.
    std::string texLiveRoot = "/usr/local/texlive";
    // Tried after the per-user places and before the TeX Live folders.
    std::vector<std::string> systemCandidates = { "/usr/local/bin/pdflatex", "/usr/bin/pdflatex" };
    // TeX Live's name for the processor; nothing means this machine's.
    std::optional<std::string> architecture;
};

struct DiscoveryOptions {
    // The system PATH values to put in front of PATH; empty means the system's source.
    std::shared_ptr<platform::RegistrySource> registry;
    SearchRoots roots;
};

// Finds the pdflatex executable anew on every call: refreshes PATH from the
// registry source, searches PATH, then tries the fixed candidates. Fails with
// "pdflatex not found — install MiKTeX from " and the download address (the
// setting KESTROVA_MIKTEX_URL, else MiKTeX's download page).
Result<std::string> FindPdfLatex();
Result<std::string> FindPdfLatex(const DiscoveryOptions& options);

// Puts the registry's PATH values (machine, then user) in front of the
// process's PATH, unless they already stand there. Reports nothing.
void tryRefreshWindowsRegistryPath();
void tryRefreshWindowsRegistryPath(platform::RegistrySource& source);

} // namespace kestrova::latex
