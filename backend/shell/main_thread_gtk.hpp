#pragma once

#include <functional>

namespace kestrova::shell {

// Runs `work` on the GTK main thread, from any thread. Every call into GTK or
// WebKit that starts on another thread goes through here. When the main loop
// has already ended the closure is dropped without running.
void runOnMainThread(std::function<void()> work);

} // namespace kestrova::shell
