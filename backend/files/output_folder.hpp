#pragma once

#include "core/error.hpp"

#include <string>

namespace kestrova::platform {
class FolderOpener;
}

namespace kestrova::files {

// Shows the output folder (userDataPath "output") in the file manager. Fails
// with "le dossier de sortie n'existe pas encore" before the first CV has been
// written; the per-user data folder is created either way.
Status openOutputFolder(platform::FolderOpener& opener);

// The path of a PDF that lies directly in the output folder, resolved; any
// other path (another folder, a link leading out, not a .pdf, missing) fails
// with one text. What the page names is only ever read or opened through here.
Result<std::string> outputPdf(const std::string& path);

// Opens a PDF of the output folder in the desktop's default viewer.
Status openOutputPdf(platform::FolderOpener& opener, const std::string& path);

} // namespace kestrova::files
