#pragma once

#include "core/cancellation.hpp"
#include "latex/discovery/pdflatex_discovery.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace kestrova::latex {

struct CompileResult {
    bool success = false;
    // The PDF's path on success, else empty.
    std::string pdfPath;
    // A short text on failure, else empty; it may be empty on failure too.
    std::string failureText;
};

// Prepares the .tex file in place (photo, sanitising) and runs pdflatex twice
// in the file's folder. A path that does not end in ".tex" gets it appended.
CompileResult Compile(const std::string& texPath, const std::string& photoPath);
// The same, finding pdflatex in the places the options name. A cancelled
// token kills a running pdflatex at once and ends with a failure.
CompileResult Compile(const std::string& texPath, const std::string& photoPath, const DiscoveryOptions& discovery,
    const CancellationToken* cancellation = nullptr);

// The failure text of a compilation that left no PDF: up to five error lines
// of the log, or else the tail of pdflatex's output.
std::string extractLatexError(const std::string& texPath, std::string_view output);

// Removes the auxiliary files of a compilation; every failure is ignored.
void Cleanup(const std::string& texPath);

// The path without its final ".tex" (case-sensitive); other paths are their own stem.
std::string texStem(std::string_view texPath);

// The limit of one pdflatex run: KESTROVA_COMPILE_TIMEOUT in seconds, 60 when
// unset or not a positive number.
std::chrono::seconds compileTimeLimit();

} // namespace kestrova::latex
