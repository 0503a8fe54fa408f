#include "shell/main_thread_gtk.hpp"

#include <glib.h>

namespace kestrova::shell {

void runOnMainThread(std::function<void()> work)
{
    // Always queued, never run in place: g_main_context_invoke would run the
    // closure on the calling thread whenever that thread can take the context.
    auto* closure = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        closure, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace kestrova::shell
