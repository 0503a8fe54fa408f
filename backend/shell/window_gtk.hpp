#pragma once

#include "bridge/dispatcher.hpp"
#include "platform/compositing.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace kestrova::shell {

enum class Automation {
    Off,
    On, // driven through WebKitWebDriver
};

struct WindowOptions {
    std::string title;
    std::string webDataFolder;
    Automation automation = Automation::Off;
    // Off on a software renderer, where drawing the page directly is cheaper.
    platform::Compositing compositing = platform::Compositing::On;
};

// The main window and its web view, serving the embedded page and bridging it
// to the dispatcher. Made hidden; it shows itself once the page has loaded.
class MainWindow {
public:
    MainWindow(const WindowOptions& options, const bridge::Dispatcher& dispatcher);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    GtkWindow* window() const { return m_window; }

    // Starts loading the page.
    void load();

private:
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);

    void showOnce();

    GtkWindow* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    bool m_shown = false;
};

} // namespace kestrova::shell
