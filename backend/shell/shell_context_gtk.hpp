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

// "*.pdf" -> "*.[pP][dD][fF]": a glob that matches whatever the letter case.
std::string caseInsensitivePattern(const std::string& pattern);

} // namespace kestrova::shell
