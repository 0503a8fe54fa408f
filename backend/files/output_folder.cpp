/*
 * Resolves, lists and opens PDFs in the per-user output folder. outputPdf is the gate: it
 * canonicalizes a path, resolving links, and accepts only a regular .pdf file whose parent is the
 * canonical output folder. openOutputPdf hands only what outputPdf accepts to the desktop opener.
 * listOutputPdfs reads the folder itself and sorts what it finds by modification time.
 */
#include "files/output_folder.hpp"

#include "platform/folder_opener.hpp"
#include "settings/paths.hpp"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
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
    // The message names only the last component of the requested path, never the folders above it.
    const auto refused = [&path](std::string_view why) {
        return fail("cannot use " + fs::path(path).filename().string() + ": " + std::string(why));
    };
    // A NUL byte inside the string would let the system see a shorter path than the one checked.
    if (path.empty() || path.find('\0') != std::string::npos)
        return refused("not a file name");
    std::error_code error;
    const auto folder = fs::canonical(settings::userDataPath("output"), error);
    if (error)
        return refused("le dossier de sortie n'existe pas encore");
    // canonical fails on a missing file and follows links, so a link in the folder that points
    // elsewhere ends up with another parent and is refused below.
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

std::vector<OutputPdf> listOutputPdfs(std::size_t limit)
{
    namespace fs = std::filesystem;
    struct Found {
        OutputPdf pdf;
        struct timespec changed;
    };
    std::vector<Found> found;
    std::error_code error;
    // If the folder cannot be opened, the error code is set and the loop runs zero times, giving
    // an empty list.
    for (const auto& entry : fs::directory_iterator(settings::userDataPath("output"), error)) {
        struct stat status;
        // lstat does not follow links, so a symbolic link is skipped even when it points at a PDF.
        if (entry.path().extension() != ".pdf" || ::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        std::tm local {};
        ::localtime_r(&status.st_mtim.tv_sec, &local);
        char modified[32];
        // The formatted time is 16 characters, well inside the buffer, and strftime's returned
        // length is used rather than a terminator.
        const auto length = std::strftime(modified, sizeof modified, "%Y-%m-%d %H:%M", &local);
        found.push_back({ { entry.path().string(), entry.path().filename().string(), std::string(modified, length) },
            status.st_mtim });
    }
    // Newest first; the name settles equal times, so the order is stable.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.changed.tv_sec != b.changed.tv_sec)
            return a.changed.tv_sec > b.changed.tv_sec;
        if (a.changed.tv_nsec != b.changed.tv_nsec)
            return a.changed.tv_nsec > b.changed.tv_nsec;
        return a.pdf.name > b.pdf.name;
    });
    std::vector<OutputPdf> newest;
    // A limit of 0 returns nothing, although the whole folder is still read and sorted first.
    for (std::size_t i = 0; i < found.size() && i < limit; ++i)
        newest.push_back(std::move(found[i].pdf));
    return newest;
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
