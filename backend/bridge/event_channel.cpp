/*
 * Keeps the sink under a mutex and copies it out on each publish, so the sink runs without the
 * lock held.
 */
#include "bridge/event_channel.hpp"

namespace kestrova::bridge {

void EventChannel::connect(Sink sink)
{
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

void EventChannel::publish(std::string_view name, const Json& payload) const
{
    Sink sink;
    {
        std::lock_guard lock(m_mutex);
        sink = m_sink;
    }
    if (sink)
        sink(std::string(name), dumpJson(payload));
}

} // namespace kestrova::bridge
