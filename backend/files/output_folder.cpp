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

Result<std::string> outputPdf(const std::string& path)
{
    namespace fs = std::filesystem;
    const auto refused = [&path](std::string_view why) {
        return fail("cannot use " + fs::path(path).filename().string() + ": " + std::string(why));
    };
    if (path.empty() || path.find('\0') != std::string::npos)
        return refused("not a file name");
    std::error_code error;
    const auto folder = fs::canonical(settings::userDataPath("output"), error);
    if (error)
        return refused("le dossier de sortie n'existe pas encore");
    const auto file = fs::canonical(path, error);
    if (error)
        return refused(error.message());
    if (file.parent_path() != folder)
        return refused("it is not in the output folder");
    if (file.extension() != ".pdf")
        return refused("it is not a PDF");
    if (!fs::is_regular_file(file, error))
        return refused("it is not a regular file");
    return file.string();
}

Status openOutputPdf(platform::FolderOpener& opener, const std::string& path)
{
    const auto pdf = outputPdf(path);
    if (!pdf)
        return fail(pdf.error());
    // The desktop's opener shows a file with its default application as it
    // shows a folder with the file manager.
    return opener.openFolder(*pdf);
}

} // namespace kestrova::files
