#pragma once

#include "core/error.hpp"

#include <string>

namespace kestrova::platform {

// Creates a folder together with any missing parent folders, each with the
// given permission bits (before the process's file-creation mask). Succeeds
// when the folder exists already.
Status createFolders(const std::string& path, unsigned mode = 0755);

} // namespace kestrova::platform
