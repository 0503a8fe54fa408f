#pragma once

#include "ai/ai_client.hpp"

#include <chrono>
#include <functional>

namespace kestrova::ai {

// Waits out one rate-limit pause: tells `control.waiting` first, then waits
// with `pause` when a test injected one, else on the call's token (a
// cancellation ends the wait at once), else for the real time. False when the
// call was cancelled meanwhile.
bool waitBeforeRetry(std::chrono::seconds delay, const CallControl& control,
    const std::function<void(std::chrono::seconds)>& pause);

} // namespace kestrova::ai
