#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::latex {

// Whether the TeX installation holds <name>.sty, as `kpsewhich` finds it.
// Answers are kept for the rest of the process. When kpsewhich cannot be run
// every package counts as installed: nothing is removed on a guess.
bool isPackageInstalled(std::string_view name, const std::string& kpsewhich);

// Asks kpsewhich once about all the names not asked about yet.
void lookUpPackages(const std::vector<std::string>& names, const std::string& kpsewhich);

// The kpsewhich beside a pdflatex, or "kpsewhich" (searched on PATH) when
// there is none there.
std::string kpsewhichBeside(const std::string& pdflatexPath);

} // namespace kestrova::latex
