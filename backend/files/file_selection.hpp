#pragma once

#include "core/error.hpp"
#include "platform/shell_context.hpp"

#include <string>
#include <string_view>

namespace kestrova::files {

// The open-file dialog's one filter for a kind: images for exactly "photo",
// documents for anything else.
platform::FileFilter fileFilterFor(std::string_view kind);

// Asks the shell for the open-file dialog. Gives the chosen path, or empty
// text when the user cancels. Without a shell (no window) the dialog cannot
// be shown, which fails like any other dialog failure.
Result<std::string> selectFile(platform::ShellContext* shell, std::string_view kind);

} // namespace kestrova::files
