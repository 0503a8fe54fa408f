#pragma once

#include "core/error.hpp"

#include <string>
#include <string_view>

namespace kestrova::ai {

// One answer of a model: its whole text and why it stopped.
struct ModelReply {
    std::string text;
    // The service's word for why the model stopped: "STOP" (or "stop") for a
    // finished answer; "MAX_TOKENS" (or "length") for one cut by the output
    // limit. Empty when the service did not say.
    std::string finishReason;
};

// What generation, repair and refinement ask of a hosted or local model.
// Implementations are read-only once built and may serve several calls at once.
class AiClient {
public:
    virtual ~AiClient() = default;

    // Sends one prompt, waiting out the service's rate limits, and gives the
    // reply. Failures carry one text meant for the user.
    virtual Result<ModelReply> Complete(std::string_view prompt) const = 0;
};

} // namespace kestrova::ai
