/*
 * Builds the data folder from XDG_DATA_HOME when it is set and not empty, otherwise from HOME.
 */
#include "shell/user_data_folder.hpp"

#include <cstdlib>

namespace kestrova::shell {

std::string userDataFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome)
        return std::string(dataHome) + "/Kestrova";
    const char* home = std::getenv("HOME");
    // Without HOME, the path starts at the root.
    return std::string(home ? home : "") + "/.local/share/Kestrova";
}

} // namespace kestrova::shell
