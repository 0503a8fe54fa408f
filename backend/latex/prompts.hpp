#pragma once

#include "core/records.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::latex {

// The texts sent to the model.

// Asks for the template filled with the user's data; ends with the
// compilation notes of the template.
std::string generationPrompt(const GenerateRequest& request, std::string_view templateText, bool photoWanted);

// Asks for the document fixed after a failed compilation, with only the
// error and the document.
std::string repairPrompt(std::string_view failureText, std::string_view source);

// The repair request used by the generation: the lines of repairPrompt, then
// the user data, the target position and the instructions, the photo rule,
// the technical rules of the generation and the compilation notes, so that a
// repair can also restore content that a cut or an earlier fix removed.
std::string repairPromptWithContext(std::string_view digest, std::string_view source, std::string_view userData,
    std::string_view goalJob, std::string_view instruction, std::string_view templateText, bool photoWanted);

// Asks for a new version of a CV already made: the change the user asked
// for, the current document, then the user data, target position and
// instructions, the photo rule, the technical rules and the compilation notes.
std::string refinePrompt(std::string_view change, std::string_view source, const GenerateRequest& request,
    std::string_view templateText, bool photoWanted);

// What the document is compiled with: pdflatex, the font encodings the
// template loads, only the template's packages, two pages at most.
std::string compilationNotes(std::string_view templateText);

// The packages the template loads (\usepackage, \RequirePackage), each once,
// in order; commented-out lines are passed over.
std::vector<std::string> templatePackages(std::string_view templateText);

// The options of the template's \usepackage[...]{fontenc} ("T1", "T2A"...);
// LaTeX's default "OT1" when it loads none.
std::vector<std::string> templateFontEncodings(std::string_view templateText);

} // namespace kestrova::latex
