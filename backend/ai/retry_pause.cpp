/*
 * Waits out one retry delay by an injected pause, the token's wait or a plain sleep, and reports
 * whether the call may go on.
 */
#include "ai/retry_pause.hpp"

#include <thread>

namespace kestrova::ai {

bool waitBeforeRetry(std::chrono::seconds delay, const CallControl& control,
    const std::function<void(std::chrono::seconds)>& pause)
{
    if (control.waiting)
        control.waiting(delay);
    if (pause)
        pause(delay);
    else if (control.cancellation)
        control.cancellation->waitFor(delay);
    else
        std::this_thread::sleep_for(delay);
    // This check follows all three branches, so a cancellation during a plain sleep is still
    // reported.
    return !isCancelled(control.cancellation);
}

} // namespace kestrova::ai
