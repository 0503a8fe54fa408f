#include "app/app.hpp"

#include "files/file_selection.hpp"
#include "files/output_folder.hpp"
#include "platform/folder_opener.hpp"
#include "platform/shell_context.hpp"

namespace kestrova {

Result<std::string> App::SelectFile(const std::string& kind)
{
    // The page's file buttons work as soon as the window shows; the shell
    // context arrives with startup. Without a window there never is one.
    waitForStartup();
    const auto shell = context();
    return files::selectFile(shell.get(), kind);
}

Status App::OpenOutputFolder()
{
    return files::openOutputFolder(*m_services.folderOpener);
}

} // namespace kestrova
