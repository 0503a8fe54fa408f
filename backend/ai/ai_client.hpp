#pragma once

#include "core/cancellation.hpp"
#include "core/error.hpp"

#include <chrono>
#include <functional>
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

// What the caller of one request can see and steer while it runs.
struct CallControl {
    // When cancelled, the transfer is aborted and a pause ends at once; the
    // call then fails with cancelledText.
    const CancellationToken* cancellation = nullptr;
    // Told before each pause the service's rate limit imposes, with its length.
    std::function<void(std::chrono::seconds)> waiting;
};

// The failure text of a call that was cancelled.
inline constexpr std::string_view cancelledText = "the request was cancelled";

// What generation, repair and refinement ask of a hosted or local model.
// Implementations are read-only once built and may serve several calls at once.
class AiClient {
public:
    virtual ~AiClient() = default;

    // Sends one prompt, waiting out the service's rate limits, and gives the
    // reply. Failures carry one text meant for the user.
    virtual Result<ModelReply> Complete(std::string_view prompt, const CallControl& control) const = 0;
    Result<ModelReply> Complete(std::string_view prompt) const { return Complete(prompt, CallControl {}); }
};

} // namespace kestrova::ai
