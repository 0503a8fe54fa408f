#pragma once

#include "core/records.hpp"

#include <string>
#include <string_view>

namespace kestrova::latex {

// The steps a generation passes through, in the order they can come.
enum class StageKind {
    // The model is asked for the document.
    Asking,
    // The service is rate-limited: the next attempt waits `seconds`.
    Waiting,
    // The model's document is put in place in the output folder.
    Preparing,
    // pdflatex runs: attempt `attempt` of `attempts`.
    Compiling,
    // The model is asked to repair a failed compilation.
    Repairing,
    // The compiled PDF is looked over before the result is given.
    Checking,
};

// One stage as it is reached. Only the fields its kind names are set.
struct GenerationStage {
    StageKind kind = StageKind::Asking;
    int attempt = 0;
    int attempts = 0;
    int seconds = 0;
};

// "asking", "waiting", "preparing", "compiling", "repairing", "checking".
std::string_view stageName(StageKind kind);

// The line shown for the stage, e.g. "Compiling (attempt 2/3)…".
std::string stageText(const GenerationStage& stage);

// {stage, text, attempt, attempts, seconds}: the payload the page receives.
Json stageJson(const GenerationStage& stage);

} // namespace kestrova::latex
