#pragma once

#include "core/cancellation.hpp"
#include "core/records.hpp"
#include "latex/discovery/pdflatex_discovery.hpp"
#include "latex/prompts.hpp"
#include "latex/generation_stage.hpp"

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ai {
class AiClient;
}

namespace kestrova::latex {

// The active API key together with the client of the chosen provider built
// from it; no client when the provider is not configured.
struct GenerationEngine {
    std::string apiKey;
    std::shared_ptr<const ai::AiClient> client;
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
    // Given once, before the result returns, what the preparation of the
    // last document reported (characters escaped or left out, packages
    // removed, short macro calls…); may be empty.
    std::function<void(const std::vector<std::string>& notices)> notices;
};

// Asks the model to fill the chosen template with the user's data, prepares
// the document it answers (see checker.hpp), writes it into the output folder
// and compiles it, sending failures back to the model for repair. A reply cut
// off before its end is not repaired: the model is asked again. At most three
// attempts. Every failure is a result.
GenerateResult generateCV(const GenerateRequest& request, const GenerationOptions& options);

// The message of a cancelled generation.
inline constexpr std::string_view cancelledMessage = "Generation cancelled";

// The message of a generation whose compilations all failed; it names the
// folder that holds the .tex file.
std::string compilationFailureMessage(int compilations, std::string_view failureText, std::string_view outputDir);

// "cv_kestrova_YYYYMMDD_HHMMSS.tex" for the given local time.
std::string texFileName(const std::tm& localTime);

} // namespace kestrova::latex
