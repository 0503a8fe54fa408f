#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::latex {

struct MissingPackage {
    std::string name;
    // The package's commands the document used, removed with it, each once.
    std::vector<std::string> removedCommands;
};

struct PackageFix {
    std::string text;
    std::vector<MissingPackage> missing;
};

// The packages the document loads with \usepackage or \RequirePackage, in order.
std::vector<std::string> loadedPackages(std::string_view source);

// Removes each package `installed` says the TeX installation lacks from the
// preamble, and the calls of its commands where they are known (the icon
// packages: \faEnvelope, \faIcon{…}, \aiOrcid…).
PackageFix removeMissingPackages(std::string_view source, const std::function<bool(std::string_view)>& installed);

} // namespace kestrova::latex
