#pragma once

#include "core/records.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace kestrova::bridge {

// The one way from the backend to the page: named events with a JSON payload.
// Operations publish from any thread; the transport that the shell connects
// delivers each event to the page, where the bridge script dispatches it on
// window.kestrova.events (an EventTarget) as a CustomEvent whose `detail` is
// the payload. Events published while nothing is connected are dropped.
//
// Events:
//   "generation-progress"  {stage, text, attempt, attempts, seconds}: a
//                          generation reached a stage (asking, waiting,
//                          compiling, repairing, checking).
class EventChannel {
public:
    // Receives the event's name and its payload as JSON text (valid UTF-8).
    using Sink = std::function<void(const std::string& name, const std::string& payloadJson)>;

    void connect(Sink sink);
    void publish(std::string_view name, const Json& payload) const;

private:
    mutable std::mutex m_mutex;
    Sink m_sink;
};

} // namespace kestrova::bridge
