#pragma once

#include "core/records.hpp"
#include "latex/generation_setup.hpp"
#include "latex/pipeline.hpp"

#include <functional>
#include <string>

namespace kestrova::latex {

// What one new document of the output folder is made from.
struct DocumentPlan {
    // The request the model is asked first, and again when a reply was cut off.
    std::string prompt;
    // Names the new .tex file inside the output folder (which exists by then).
    std::function<std::string(const std::string& outputDir)> texPath;
};

// Asks the model, prepares its document (see checker.hpp), writes it with the
// record of its template and compiles it, sending failures back to the model
// for repair, at most three attempts; a compiled PDF is verified against the
// user's data. Every failure is a result; a cancellation removes this
// document's files.
GenerateResult makeDocument(const GenerateRequest& request, const GenerationSetup& setup, const DocumentPlan& plan,
    const GenerationOptions& options);

} // namespace kestrova::latex
