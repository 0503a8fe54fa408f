#pragma once

#include <string>

namespace kestrova::shell {

// The per-user data folder: $XDG_DATA_HOME/Kestrova, else
// $HOME/.local/share/Kestrova. The web view keeps its data in "webview" inside it.
std::string userDataFolder();

} // namespace kestrova::shell
