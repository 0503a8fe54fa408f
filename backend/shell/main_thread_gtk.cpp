#include "shell/main_thread_gtk.hpp"

#include <glib.h>

namespace kestrova::shell {

void runOnMainThread(std::function<void()> work)
{
    auto* closure = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        closure, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace kestrova::shell
