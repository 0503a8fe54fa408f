#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrova {

// A one-way switch that asks a running operation to stop. Any thread may
// cancel; the operation looks at it between steps, from callbacks of the
// libraries it drives, and while it waits. Not copyable: share it by reference.
class CancellationToken {
public:
    CancellationToken() = default;
    CancellationToken(const CancellationToken&) = delete;
    CancellationToken& operator=(const CancellationToken&) = delete;

    // Asks the operation to stop and wakes every waitFor. Cancelling twice is harmless.
    void cancel();
    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }

    // Waits up to `duration`, ending early when cancelled. True when cancelled.
    bool waitFor(std::chrono::milliseconds duration) const;

private:
    std::atomic<bool> m_cancelled { false };
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
};

// True when `token` is given and cancelled: operations take an optional token.
inline bool isCancelled(const CancellationToken* token) { return token && token->cancelled(); }

} // namespace kestrova
