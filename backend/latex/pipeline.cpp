#include "latex/pipeline.hpp"

#include "ai/gemini_client.hpp"
#include "core/file_io.hpp"
#include "core/text.hpp"
#include "latex/catalogue.hpp"
#include "latex/compile.hpp"
#include "latex/discovery/pdflatex_discovery.hpp"
#include "settings/paths.hpp"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace kestrova::latex {

namespace {

constexpr int maxCompilations = 3;
constexpr auto pauseBeforeRecompiling = std::chrono::seconds(2);

GenerateResult failure(std::string message)
{
    GenerateResult result;
    result.Message = std::move(message);
    return result;
}

// Creates the folder and its missing parents with permission bits 0755.
Status createFolders(const std::string& path)
{
    std::filesystem::path prefix;
    for (const auto& part : std::filesystem::path(path)) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            return fail("mkdir " + prefix.string() + ": " + systemErrorText(errno));
    }
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return fail("mkdir " + path + ": " + systemErrorText(errno));
    if (!S_ISDIR(status.st_mode))
        return fail("mkdir " + path + ": " + systemErrorText(ENOTDIR));
    return {};
}

GenerateResult cancelledResult()
{
    GenerateResult result;
    result.Message = std::string(cancelledMessage);
    result.Cancelled = true;
    return result;
}

// A cancelled generation leaves nothing of its own behind: its .tex and a PDF
// of an earlier attempt. Files of earlier generations carry other names.
void removeGenerationFiles(const std::string& texPath)
{
    std::error_code ignored;
    std::filesystem::remove(texPath, ignored);
    std::filesystem::remove(texStem(texPath) + ".pdf", ignored);
    Cleanup(texPath);
}

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return local;
}

} // namespace

std::string generationPrompt(const GenerateRequest& request, std::string_view templateText, bool photoWanted)
{
    const std::string_view photoRule = photoWanted
        ? "IMPORTANT: The template contains %% PHOTO_PLACEHOLDER. Keep this marker EXACTLY as-is. Do NOT generate the photo command."
        : "If the template contains %% PHOTO_PLACEHOLDER, replace it with an empty line.";
    std::string prompt;
    prompt += "You are the CV expert of Kestrova.\n";
    prompt += "\n";
    prompt += "USER DATA:\n";
    prompt += request.UserData + "\n";
    prompt += "\n";
    prompt += "TARGET POSITION: " + request.GoalJob + "\n";
    prompt += "ADDITIONAL INSTRUCTIONS: " + request.Instruction + "\n";
    prompt += "\n";
    prompt += "LATEX TEMPLATE SOURCE:\n";
    prompt += std::string(templateText) + "\n";
    prompt += "\n";
    prompt += std::string(photoRule) + "\n";
    prompt += "\n";
    prompt += "STRICT TECHNICAL RULES:\n";
    prompt += "- Return ONLY the raw LaTeX code, no markdown or explanation.\n";
    prompt += "- Start with \\documentclass and end with \\end{document}.\n";
    prompt += "- Fill ALL sections with the provided user data.\n";
    prompt += "- Escape special LaTeX characters (&, %, $$, #, _).\n";
    prompt += "- Use standard dashes (- or --) for date ranges.\n";
    prompt += "- Do not invent any information not present in the user data.";
    return prompt;
}

std::string repairPrompt(std::string_view failureText, std::string_view source)
{
    std::string prompt;
    prompt += "The following LaTeX code failed to compile.\n";
    prompt += "\n";
    prompt += "ERROR:\n";
    prompt += std::string(failureText) + "\n";
    prompt += "\n";
    prompt += "FAULTY CODE:\n";
    prompt += std::string(source) + "\n";
    prompt += "\n";
    prompt += "Fix ONLY the compilation error. Keep the same content and structure.\n";
    prompt += "Return ONLY the fixed LaTeX code, no markdown.";
    return prompt;
}

std::string compilationFailureMessage(int compilations, std::string_view failureText)
{
    return "❌ Compilation échouée après " + std::to_string(compilations) + " tentatives.\n"
        + "\n"
        + "Erreur LaTeX:\n"
        + std::string(failureText) + "\n"
        + "\n"
        + "Le fichier .tex est disponible dans output/";
}

std::string texFileName(const std::tm& localTime)
{
    char name[64];
    const auto length = std::strftime(name, sizeof name, "cv_kestrova_%Y%m%d_%H%M%S.tex", &localTime);
    return std::string(name, length);
}

GenerateResult generateCV(const GenerateRequest& request, const GenerationOptions& options)
{
    const auto report = [&options](GenerationStage stage) {
        if (options.progress)
            options.progress(stage);
    };
    const auto cancelled = [&options] { return isCancelled(options.cancellation); };
    const ai::CallControl control {
        .cancellation = options.cancellation,
        .waiting = [&report](std::chrono::seconds delay) {
            report({ .kind = StageKind::Waiting, .seconds = static_cast<int>(delay.count()) });
        },
    };
    const auto engine = [&options]() { return options.engine ? options.engine() : GenerationEngine {}; };

    const auto first = engine();
    if (!first.gemini || first.apiKey.empty())
        return failure("❌ API key missing — configure it in the Settings tab");
    if (const auto pdflatex = FindPdfLatex(options.discovery); !pdflatex)
        return failure("❌ " + pdflatex.error().text);
    if (isBlank(request.UserData))
        return failure("❌ No user data — import a file or fill in the form");
    if (request.TemplateName.empty())
        return failure("❌ No template selected");

    // Only the catalogue's file names are read, so the name cannot reach a
    // file outside the templates folder.
    const auto templateMissing = [&request](std::string_view cause) {
        return failure("❌ Template '" + request.TemplateName + "' not found: " + std::string(cause));
    };
    if (!isCatalogueTemplate(request.TemplateName))
        return templateMissing("not one of the installed templates");
    const auto templateText = readWholeFile(settings::resourcePath("templates/" + request.TemplateName));
    if (!templateText)
        return templateMissing(templateText.error().text);

    const bool photoWanted = request.WithPhoto && !request.PhotoPath.empty();
    // The system would open the path only up to the byte: another file than
    // the one the user chose.
    if (photoWanted && request.PhotoPath.find('\0') != std::string::npos)
        return failure("❌ The photo path holds a null byte");
    const auto photoPath = photoWanted ? request.PhotoPath : std::string();

    if (cancelled())
        return cancelledResult();
    report({ .kind = StageKind::Asking });
    const auto client = engine().gemini;
    if (!client)
        return failure("❌ AI Engine error: API key missing — configure it in the Settings tab");
    auto generated = client->GenerateLatex(generationPrompt(request, *templateText, photoWanted), control);
    if (cancelled())
        return cancelledResult();
    if (!generated)
        return failure("❌ AI Engine error: " + generated.error().text);
    std::string source = std::move(*generated);
    report({ .kind = StageKind::Preparing });

    const auto outputDir = settings::userDataPath("output");
    if (auto created = createFolders(outputDir); !created)
        return failure("❌ Failed to create output directory: " + created.error().text);
    const auto texPath = (std::filesystem::path(outputDir) / texFileName(localNow())).string();
    if (auto written = writeWholeFile(texPath, source, 0644); !written)
        return failure("❌ Failed to write .tex file: " + written.error().text);

    std::string failureText;
    int compilations = 0;
    while (compilations < maxCompilations) {
        ++compilations;
        report({ .kind = StageKind::Compiling, .attempt = compilations, .attempts = maxCompilations });
        const auto compiled = Compile(texPath, photoPath, options.discovery, options.cancellation);
        if (cancelled()) {
            removeGenerationFiles(texPath);
            return cancelledResult();
        }
        if (compiled.success) {
            report({ .kind = StageKind::Checking });
            Cleanup(texPath);
            return { .Success = true, .Message = "✨ CV generated successfully!", .OutputDir = outputDir,
                .Cancelled = false, .PdfPath = compiled.pdfPath };
        }
        failureText = compiled.failureText;
        if (compilations == maxCompilations)
            break;

        // The repair works on the document as the model wrote it, not on the
        // prepared file, which carries the photo call and the replaced characters.
        report({ .kind = StageKind::Repairing });
        const auto repairer = engine().gemini;
        if (!repairer)
            break;
        auto repaired = repairer->GenerateLatex(repairPrompt(failureText, source), control);
        if (cancelled()) {
            removeGenerationFiles(texPath);
            return cancelledResult();
        }
        if (!repaired)
            break;
        if (!writeWholeFile(texPath, *repaired, 0644))
            break;
        source = std::move(*repaired);
        if (options.pause)
            options.pause(pauseBeforeRecompiling);
        else if (options.cancellation)
            options.cancellation->waitFor(pauseBeforeRecompiling);
        else
            std::this_thread::sleep_for(pauseBeforeRecompiling);
        if (cancelled()) {
            removeGenerationFiles(texPath);
            return cancelledResult();
        }
    }
    return failure(compilationFailureMessage(compilations, failureText));
}

} // namespace kestrova::latex
