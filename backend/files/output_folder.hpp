#pragma once

#include "core/error.hpp"

namespace kestrova::platform {
class FolderOpener;
}

namespace kestrova::files {

// Shows the output folder (userDataPath "output") in the file manager. Fails
// with "le dossier de sortie n'existe pas encore" before the first CV has been
// written; the per-user data folder is created either way.
Status openOutputFolder(platform::FolderOpener& opener);

} // namespace kestrova::files
