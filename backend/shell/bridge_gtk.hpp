#pragma once

#include "bridge/dispatcher.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace kestrova::shell {

// The script injected at document start into the page's top frame: it defines
// window.kestrova.App.<Operation>(...args) for each name, each returning a
// promise, and window.kestrova.operations, the list of names.
std::string bridgeScript(const std::vector<std::string>& operationNames);

// Connects the page of `view` to the dispatcher: injects the script and
// answers its messages. Each call runs through Dispatcher::dispatch on a task
// of its own and is answered on the main thread. Messages from any other
// origin than the page's own are refused.
void installBridge(WebKitUserContentManager* manager, WebKitWebView* view, const bridge::Dispatcher& dispatcher);

} // namespace kestrova::shell
