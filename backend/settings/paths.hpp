#pragma once

#include <string>

namespace kestrova::settings {

// Resolves a shipped file or folder name: the working directory's copy first,
// then the one beside the executable, then the installed data folder
// (<exe dir>/../share/kestrova, then <install prefix>/share/kestrova).
// Gives the cleaned path that exists, or the name unchanged when none does.
std::string resourcePath(const std::string& name);

// A name inside the per-user data folder "Kestrova" under $XDG_DATA_HOME (or
// $HOME/.local/share). The folder itself is created on every call (not the
// named entry); a failure to create it shows later, when the path is used.
// With neither variable set, the name is resolved as resourcePath does.
std::string userDataPath(const std::string& name);

} // namespace kestrova::settings
