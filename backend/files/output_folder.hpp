#pragma once

#include "core/error.hpp"

#include <cstddef>
#include <string>
#include <vector>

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

// One PDF found in the output folder.
struct OutputPdf {
    std::string path;
    std::string name;
    // Local time of its last change, "YYYY-MM-DD HH:MM".
    std::string modified;
};

// The PDFs directly in the output folder, newest first, at most `limit`;
// none before the folder exists.
std::vector<OutputPdf> listOutputPdfs(std::size_t limit);

// Opens a PDF of the output folder in the desktop's default viewer.
Status openOutputPdf(platform::FolderOpener& opener, const std::string& path);

} // namespace kestrova::files
