/*
 * Builds the open-file dialog's filter from a kind and asks the shell to show the dialog, wrapping
 * every failure, a missing shell included, under one French message.
 */
#include "files/file_selection.hpp"

namespace kestrova::files {

platform::FileFilter fileFilterFor(std::string_view kind)
{
    // The match is exact, so "Photo" or "photos" get the documents filter.
    if (kind == "photo")
        return { "Images (*.jpg, *.jpeg, *.png, *.bmp)", { "*.jpg", "*.jpeg", "*.png", "*.bmp" } };
    return { "Documents (*.pdf, *.docx, *.odt, *.txt)", { "*.pdf", "*.docx", "*.odt", "*.txt" } };
}

Result<std::string> selectFile(platform::ShellContext* shell, std::string_view kind)
{
    constexpr std::string_view kFailure = "erreur lors de l'ouverture du sélecteur de fichier";
    if (!shell)
        return fail(Error::wrap(kFailure, Error { "the file dialog needs the Kestrova window" }));
    auto chosen = shell->chooseFile("Choisir un fichier", fileFilterFor(kind));
    if (!chosen)
        return fail(Error::wrap(kFailure, chosen.error()));
    return chosen;
}

} // namespace kestrova::files
