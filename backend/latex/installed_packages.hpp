#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::latex {

// Whether the TeX installation holds the file (a package "<name>.sty", a
// font encoding "<enc>enc.def"), as `kpsewhich` finds it. Answers are kept
// for the rest of the process. When kpsewhich cannot be run every file
// counts as installed: nothing is removed on a guess.
bool isTexFileInstalled(std::string_view fileName, const std::string& kpsewhich);
bool isPackageInstalled(std::string_view name, const std::string& kpsewhich);
// The encoding's definition file: "T2A" -> "t2aenc.def".
bool isFontEncodingInstalled(std::string_view encoding, const std::string& kpsewhich);

// Asks kpsewhich once about all the files not asked about yet.
void lookUpTexFiles(const std::vector<std::string>& fileNames, const std::string& kpsewhich);
// The same for packages, by name.
void lookUpPackages(const std::vector<std::string>& names, const std::string& kpsewhich);

// "<enc>enc.def" in lower case.
std::string fontEncodingFile(std::string_view encoding);

// The kpsewhich beside a pdflatex, or "kpsewhich" (searched on PATH) when
// there is none there.
std::string kpsewhichBeside(const std::string& pdflatexPath);

} // namespace kestrova::latex
