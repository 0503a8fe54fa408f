/*
 * Holds a one-way cancel flag; cancel sets it under the mutex and wakes all waiters, so a waiter
 * checking the flag cannot miss the wakeup.
 */
#include "core/cancellation.hpp"

namespace kestrova {

void CancellationToken::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
}

bool CancellationToken::waitFor(std::chrono::milliseconds duration) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, duration, [this] { return cancelled(); });
}

} // namespace kestrova
