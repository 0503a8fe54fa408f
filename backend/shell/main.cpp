// The desktop program: one window holding the page, bound to one App.

#include "app/app.hpp"
#include "app/bind_operations.hpp"
#include "platform/compositing.hpp"
#include "platform/process_hardening.hpp"
#include "bridge/dispatcher.hpp"
#include "shell/shell_context_gtk.hpp"
#include "settings/paths.hpp"
#include "shell/window_gtk.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace kestrova;
    platform::protectProcessMemory();

    // The one accepted argument lets WebKitWebDriver drive the window in tests.
    shell::Automation automation = shell::Automation::Off;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation") {
            automation = shell::Automation::On;
        } else {
            std::fprintf(stderr, "usage: kestrova [--automation]\n");
            return 2;
        }
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "kestrova: cannot open the display\n");
        return 1;
    }

    App app;
    bridge::Dispatcher dispatcher;
    bindOperations(dispatcher, app);

    // Compositing follows the machine's graphics (or KESTROVA_COMPOSITING).
    const platform::CompositingChoice compositing = platform::chooseCompositing(platform::probeGraphics());
    std::fprintf(stderr, "kestrova: compositing %s: %s\n",
        compositing.compositing == platform::Compositing::On ? "on" : "off", compositing.reason.c_str());

    shell::MainWindow window(
        {
            .title = "Kestrova - AI Engine by Kestrova Labs",
            .webDataFolder = settings::userDataPath("webview"),
            .automation = automation,
            .compositing = compositing.compositing,
        },
        dispatcher);
    auto context = std::make_shared<shell::GtkShellContext>(window.window());
    window.load();
    std::thread([&app, context] { app.startup(context); }).detach();

    gtk_main();

    // The window is closed: operations still running are abandoned.
    app.shutdown(context);
    std::fflush(nullptr);
    _exit(0);
}
