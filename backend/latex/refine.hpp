#pragma once

#include "core/records.hpp"
#include "latex/pipeline.hpp"

#include <string>
#include <string_view>

namespace kestrova::latex {

// Asks the model for a change to a CV already made (the .tex beside its PDF)
// and makes the next version of it ("…_v2.tex" and its PDF) through the same
// preparation, compilation, repair and verification as a generation. The
// current version's files stay as they are. The template is the one the .tex
// records, else the request's.
GenerateResult refineCV(const GenerateRequest& request, const std::string& texPath, std::string_view change,
    const GenerationOptions& options);

} // namespace kestrova::latex
