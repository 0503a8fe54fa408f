#pragma once

#include "bridge/dispatcher.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace kestrova::shell {

// The script injected at document start into the page's top frame: it defines
// window.kestrova.App.<Operation>(...args) for each name, each returning a
// promise, and window.kestrova.operations, the list of names. Every message
// carries `token`, which only this script knows.
std::string bridgeScript(const std::vector<std::string>& operationNames, const std::string& token);

// The script that hands one backend event to the page: it calls
// window.kestrova.onEvent(name, payload), which the bridge script defines.
std::string eventScript(const std::string& name, const std::string& payloadJson);

// A fresh random token for one run of the program.
std::string bridgeToken();

// Connects the page of `view` to the dispatcher: injects the script and
// answers its messages, and delivers the dispatcher's events to the page. Each call runs through Dispatcher::dispatch on a task
// of its own and is answered on the main thread. Messages that do not come
// from the main frame of the page's own origin are refused.
void installBridge(WebKitUserContentManager* manager, WebKitWebView* view, const bridge::Dispatcher& dispatcher);

} // namespace kestrova::shell
