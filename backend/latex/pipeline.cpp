/*
 * Builds a new CV generation. It runs the shared setup, builds the prompt from the request and the
 * template, and gives a .tex path stamped with the local time. makeDocument then writes, compiles
 * and repairs the document. The file also formats the failure message and the file name.
 */
#include "latex/pipeline.hpp"

#include "latex/document_attempts.hpp"
#include "latex/generation_setup.hpp"
#include "latex/prompts.hpp"

#include <filesystem>

namespace kestrova::latex {

namespace {

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return local;
}

} // namespace

std::string compilationFailureMessage(int compilations, std::string_view failureText, std::string_view outputDir)
{
    return "❌ Compilation échouée après " + std::to_string(compilations) + " tentatives.\n"
        + "\n"
        + "Erreur LaTeX:\n"
        + std::string(failureText) + "\n"
        + "\n"
        + "Le fichier .tex est disponible dans " + std::string(outputDir);
}

std::string texFileName(const std::tm& localTime)
{
    char name[64];
    // The expanded name is 31 characters, well inside the buffer; strftime returns 0 if a name did
    // not fit, which would give an empty string.
    const auto length = std::strftime(name, sizeof name, "cv_kestrova_%Y%m%d_%H%M%S.tex", &localTime);
    return std::string(name, length);
}

GenerateResult generateCV(const GenerateRequest& request, const GenerationOptions& options)
{
    const auto setup = setUpGeneration(request, options);
    if (!setup)
        return setup.error();
    const DocumentPlan plan {
        .prompt = generationPrompt(request, setup->templateText, !setup->photoPath.empty()),
        .texPath = [](const std::string& outputDir) {
            // The path comes from a callback, so the clock is read when makeDocument asks for the
            // path, not when the plan is built.
            return (std::filesystem::path(outputDir) / texFileName(localNow())).string();
        },
    };
    return makeDocument(request, *setup, plan, options);
}

} // namespace kestrova::latex
