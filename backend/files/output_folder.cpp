#include "files/output_folder.hpp"

#include "platform/folder_opener.hpp"
#include "settings/paths.hpp"

#include <filesystem>
#include <system_error>

namespace kestrova::files {

Status openOutputFolder(platform::FolderOpener& opener)
{
    const std::string folder = settings::userDataPath("output");
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    // Only a missing folder stops here; any other failure to look is left to
    // the file manager.
    if (status.type() == std::filesystem::file_type::not_found)
        return fail("le dossier de sortie n'existe pas encore");
    return opener.openFolder(folder);
}

} // namespace kestrova::files
