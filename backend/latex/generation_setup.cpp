/*
 * Runs the checks every generation and refinement need before the model is asked, in a fixed
 * order. It returns either the template text, photo path and pdflatex path, or a result holding
 * only the message to show. The first failed check decides the message, so a missing key is
 * reported before a missing pdflatex or template.
 */
#include "latex/generation_setup.hpp"

#include "core/file_io.hpp"
#include "core/text.hpp"
#include "latex/catalogue.hpp"
#include "latex/generation_failures.hpp"
#include "settings/paths.hpp"

#include <cerrno>
#include <unistd.h>

namespace kestrova::latex {

namespace {

std::unexpected<GenerateResult> refused(std::string message)
{
    // Only Message is set; the rest of the result keeps its defaults.
    GenerateResult result;
    result.Message = std::move(message);
    return std::unexpected(std::move(result));
}

} // namespace

std::expected<GenerationSetup, GenerateResult> setUpGeneration(
    const GenerateRequest& request, const GenerationOptions& options)
{
    // Without an engine factory an empty engine is used, which fails the client check right below.
    const auto engine = options.engine ? options.engine() : GenerationEngine {};
    if (!engine.client)
        return refused("❌ API key missing — configure it in the Settings tab");
    const auto pdflatex = FindPdfLatex(options.discovery);
    if (!pdflatex)
        return refused("❌ " + pdflatex.error().text);
    if (isBlank(request.UserData))
        return refused("❌ No user data — import a file or fill in the form");
    if (request.TemplateName.empty())
        return refused("❌ No template selected");

    // Only the catalogue's file names are read, so the name cannot reach a
    // file outside the templates folder.
    const auto templateMissing = [&request](std::string_view cause) {
        return refused("❌ Template '" + request.TemplateName + "' not found: " + std::string(cause));
    };
    if (!isCatalogueTemplate(request.TemplateName))
        return templateMissing("not one of the installed templates");
    auto templateText = readWholeFile(settings::resourcePath("templates/" + request.TemplateName));
    if (!templateText)
        return templateMissing(templateText.error().text);

    // A photo is wanted only when asked for and a path is given; otherwise no photo check runs and
    // the setup's path stays empty.
    const bool photoWanted = request.WithPhoto && !request.PhotoPath.empty();
    // The system would open the path only up to the byte: another file than
    // the one the user chose.
    if (photoWanted && request.PhotoPath.find('\0') != std::string::npos)
        return refused("❌ The photo path holds a null byte");
    if (photoWanted && ::access(request.PhotoPath.c_str(), R_OK) != 0)
        return refused(unreadablePhotoMessage(request.PhotoPath + ": " + systemErrorText(errno)));

    return GenerationSetup { std::move(*templateText), photoWanted ? request.PhotoPath : std::string(), *pdflatex };
}

} // namespace kestrova::latex
