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

// The failure text of a compilation that left no PDF: the digest of the log
// beside the .tex file (every error with its l.N line, missing packages and
// the commands of them the document uses), or else the tail of pdflatex's output.
std::string extractLatexError(const std::string& texPath, std::string_view output);

// After a run of pdflatex that stopped at an error in the scratch folder: runs
// pdflatex once more there without stopping at errors, and gives the digest
// of that run's log (the failed run's log when that pass finds nothing or is
// stopped). The pass's PDF is deleted: a run with errors never passes for a success.
std::string diagnoseFailedRun(const std::string& pdflatex, const std::string& scratchTex, std::string_view output,
    std::chrono::seconds limit);

// Removes the auxiliary files of a compilation; every failure is ignored.
void Cleanup(const std::string& texPath);

// The path without its final ".tex" (case-sensitive); other paths are their own stem.
std::string texStem(std::string_view texPath);

// The limit of one pdflatex run: KESTROVA_COMPILE_TIMEOUT in seconds, 60 when
// unset or not a positive number.
std::chrono::seconds compileTimeLimit();

} // namespace kestrova::latex
