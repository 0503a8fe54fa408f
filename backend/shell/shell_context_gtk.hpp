#pragma once

#include "platform/shell_context.hpp"

#include <gtk/gtk.h>

#include <string>

namespace kestrova::shell {

// The services of the GTK window that the backend may ask for. Its methods are
// called from the backend's tasks; the GTK work runs on the main thread.
class GtkShellContext final : public platform::ShellContext {
public:
    // `window` must outlive every call (it lives until the process ends).
    explicit GtkShellContext(GtkWindow* window);

    // A GtkFileChooserNative (the desktop portal where there is one), modal to
    // the window, with one filter whose patterns ignore letter case.
    Result<std::string> chooseFile(const std::string& title, const platform::FileFilter& filter) override;

private:
    GtkWindow* m_window;
};

// The dialog's filter: the given name, and each pattern made to match whatever
// the letter case ("*.pdf" becomes "*.[pP][dD][fF]"). Returns a floating reference.
GtkFileFilter* makeFileFilter(const platform::FileFilter& filter);

} // namespace kestrova::shell
