#pragma once

#include "core/error.hpp"

#include <memory>
#include <string>

namespace kestrova::platform {

// Shows a folder in the desktop's file manager.
class FolderOpener {
public:
    virtual ~FolderOpener() = default;

    // Starts the file manager on the folder and returns as soon as it has
    // started, without waiting for it. Fails when it cannot be started.
    virtual Status openFolder(const std::string& path) = 0;
};

// The desktop's own opener (xdg-open, found through PATH).
std::shared_ptr<FolderOpener> systemFolderOpener();

} // namespace kestrova::platform
