#pragma once

#include "core/records.hpp"
#include "latex/pipeline.hpp"

#include <expected>
#include <string>

namespace kestrova::latex {

// What every generation needs before the model is asked.
struct GenerationSetup {
    // The chosen catalogue template's text.
    std::string templateText;
    // The photo to place; empty when none is wanted.
    std::string photoPath;
    // pdflatex as found; kpsewhich is looked for beside it.
    std::string pdflatex;
};

// Checks a request as a generation and a refinement both start: a configured
// engine, pdflatex, user data, a catalogue template, a readable photo when
// one is wanted. A failure is the result the user sees.
std::expected<GenerationSetup, GenerateResult> setUpGeneration(
    const GenerateRequest& request, const GenerationOptions& options);

} // namespace kestrova::latex
