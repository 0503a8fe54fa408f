#pragma once

#include "platform/process_runner.hpp"

#include <chrono>
#include <string>
#include <vector>

namespace kestrova::latex {

// What a pdflatex run may read: the TeX installation's trees and
// configuration, the system's libraries, fonts and time zone data, and the
// folder of the program itself. Nothing of the user's home or of /etc beyond
// TeX's own configuration.
std::vector<std::string> texReadablePaths(const std::string& pdflatexPath);

// Whether pdflatex stops at the first error (the normal runs) or goes on to
// report every error it meets (the diagnostic pass after a failed run).
enum class HaltOnError { Yes, No };

// One pdflatex run over a document a model wrote, inside `scratchFolder`:
// no shell escape, paranoid file access, an environment of its own (no key,
// no user variables), resource limits and the file-system restriction of
// platform::Confinement, so that the document can read only TeX's files and
// write only in the scratch folder.
platform::ProcessRequest sandboxedPdflatexRun(const std::string& pdflatexPath, const std::string& scratchFolder,
    const std::string& texFileName, std::chrono::seconds timeLimit, HaltOnError halt = HaltOnError::Yes);

// Empty when the file-system restriction is in force; otherwise one sentence
// for the status saying that compilations run with limits only.
std::string sandboxStatusNote();

} // namespace kestrova::latex
