#pragma once

#include "core/cancellation.hpp"
#include "core/records.hpp"
#include "latex/discovery/pdflatex_discovery.hpp"
#include "latex/generation_stage.hpp"

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kestrova::ai {
class GeminiClient;
}

namespace kestrova::latex {

// The active API key together with the client built from it.
struct GenerationEngine {
    std::string apiKey;
    std::shared_ptr<const ai::GeminiClient> gemini;
};

struct GenerationOptions {
    // Reads the active key and client; asked once for the first check and
    // again before every model request, so a key saved meanwhile serves the
    // requests that follow.
    std::function<GenerationEngine()> engine;
    // Waits between a repair and the next compilation; empty waits for real
    // (cut short by a cancellation).
    std::function<void(std::chrono::seconds)> pause;
    // Told each stage the generation reaches, on the generating thread; may be empty.
    std::function<void(const GenerationStage& stage)> progress;
    // When cancelled, the model request is aborted, pdflatex killed, a pause
    // ended; this generation's files are removed and the result says
    // cancelledMessage. May be null.
    const CancellationToken* cancellation = nullptr;
    // Where pdflatex is looked for, by the readiness check and every compilation.
    DiscoveryOptions discovery;
};

// Asks the model to fill the chosen template with the user's data, writes the
// answer into the output folder and compiles it, sending failures back to the
// model for repair: at most three compilations. Every failure is a result.
GenerateResult generateCV(const GenerateRequest& request, const GenerationOptions& options);

// The message of a cancelled generation.
inline constexpr std::string_view cancelledMessage = "Generation cancelled";

// The texts sent to the model.
std::string generationPrompt(const GenerateRequest& request, std::string_view templateText, bool photoWanted);
std::string repairPrompt(std::string_view failureText, std::string_view source);

// The message of a generation whose compilations all failed.
std::string compilationFailureMessage(int compilations, std::string_view failureText);

// "cv_kestrova_YYYYMMDD_HHMMSS.tex" for the given local time.
std::string texFileName(const std::tm& localTime);

} // namespace kestrova::latex
