#pragma once

#include "core/error.hpp"

#include <string>
#include <vector>

namespace kestrova::platform {

// A filter of the open-file dialog: its name and glob patterns ("*.pdf").
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

// What the backend may ask of the desktop shell once the window exists.
// The shell hands one to App::startup.
class ShellContext {
public:
    virtual ~ShellContext() = default;

    // Shows a modal open-file dialog on the window's thread and blocks the
    // calling task until it closes. Gives the chosen path, or empty text when
    // the user cancels.
    virtual Result<std::string> chooseFile(const std::string& title, const FileFilter& filter) = 0;
};

} // namespace kestrova::platform
