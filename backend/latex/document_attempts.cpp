/*
 * Runs one CV generation from prompt to PDF. makeDocument asks the model for a document, checks it
 * against the template and the installed packages, writes it with its template record into the
 * output folder and compiles it. A failed compilation goes back to the model with its error for
 * repair, while a cut reply or a lost photo place is asked for anew, for at most three replies.
 * Progress, notices and cancellation reach the caller through GenerationOptions, and a cancelled
 * generation removes its own files.
 */
#include "latex/document_attempts.hpp"

#include "ai/ai_client.hpp"
#include "core/file_io.hpp"
#include "latex/checker.hpp"
#include "latex/check_steps/font_coverage.hpp"
#include "latex/check_steps/package_check.hpp"
#include "latex/compile.hpp"
#include "latex/cv_versions.hpp"
#include "latex/document_choice.hpp"
#include "latex/generation_failures.hpp"
#include "latex/installed_packages.hpp"
#include "latex/prepare.hpp"
#include "latex/prompts.hpp"
#include "latex/verify.hpp"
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

// One request to the model and the document chosen in its reply.
Result<DocumentChoice> askModel(
    const std::function<GenerationEngine()>& engine, const std::string& prompt, const ai::CallControl& control)
{
    // The engine is fetched for each request, so each attempt uses the client current at that
    // moment.
    const auto client = engine().client;
    if (!client)
        return fail("API key missing — configure it in the Settings tab");
    auto reply = client->Complete(prompt, control);
    if (!reply)
        return fail(reply.error());
    return chooseDocument(reply->text, reply->finishReason);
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
    // Errors are ignored: a file that was never written is no failure here.
    std::filesystem::remove(texPath, ignored);
    std::filesystem::remove(texStem(texPath) + ".pdf", ignored);
    Cleanup(texPath);
}

} // namespace

GenerateResult makeDocument(const GenerateRequest& request, const GenerationSetup& setup, const DocumentPlan& plan,
    const GenerationOptions& options)
{
    const auto report = [&options](GenerationStage stage) {
        if (options.progress)
            options.progress(stage);
    };
    // Cancellation is checked after each blocking step (model request, compilation, pause), not
    // only at the start of the loop.
    const auto cancelled = [&options] { return isCancelled(options.cancellation); };
    const ai::CallControl control {
        .cancellation = options.cancellation,
        .waiting = [&report](std::chrono::seconds delay) {
            report({ .kind = StageKind::Waiting, .seconds = static_cast<int>(delay.count()) });
        },
    };
    const auto engine = [&options]() { return options.engine ? options.engine() : GenerationEngine {}; };

    const auto& templateText = setup.templateText;
    const auto& photoPath = setup.photoPath;
    const bool photoWanted = !photoPath.empty();
    const auto kpsewhich = kpsewhichBeside(setup.pdflatex);
    // Photo checks use the copy name only when a photo is wanted; package and font-encoding checks
    // ask the kpsewhich found beside pdflatex.
    const CheckContext checkContext { templateText, photoWanted ? photoCopyName(photoPath) : std::string(),
        [&kpsewhich](std::string_view name) { return isPackageInstalled(name, kpsewhich); },
        [&kpsewhich](std::string_view encoding) { return isFontEncodingInstalled(encoding, kpsewhich); } };
    std::vector<std::string> notices;
    const auto giveNotices = [&options, &notices]() {
        if (options.notices)
            options.notices(notices);
    };
    // Every .tex ends with the template it fills, for the list of CVs.
    const auto recorded = [&request](std::string_view document) {
        return withTemplateRecord(document, request.TemplateName);
    };

    if (cancelled())
        return cancelledResult();
    report({ .kind = StageKind::Asking });
    auto answered = askModel(engine, plan.prompt, control);
    if (cancelled())
        return cancelledResult();
    if (!answered)
        return failure("❌ AI Engine error: " + answered.error().text);
    auto choice = std::move(*answered);
    report({ .kind = StageKind::Preparing });

    const auto outputDir = settings::userDataPath("output");
    if (auto created = createFolders(outputDir); !created)
        return failure("❌ Failed to create output directory: " + created.error().text);
    const auto texPath = plan.texPath(outputDir);
    // The folder exists by now: a failure still lets the page open it.
    const auto failedWrite = [&outputDir](const std::string& cause) {
        auto failed = failure("❌ Failed to write .tex file: " + cause);
        failed.OutputDir = outputDir;
        return failed;
    };

    // How the last attempt ended when it gave no CV.
    enum class Ending { CompilationFailed, ReplyCut, PhotoLost };
    // Each attempt sets this, and its last value picks the final message.
    Ending ending = Ending::CompilationFailed;
    std::string failureText;
    int attempts = 0;
    // attempts counts the replies handled, compiled or not; at three the loop stops without asking
    // again.
    while (attempts < maxCompilations) {
        ++attempts;
        if (choice.truncated) {
            // Kept for the user to see what arrived; never compiled.
            ending = Ending::ReplyCut;
            failureText = choice.truncationReason;
            // Notices from an earlier checked reply do not describe this one, so they are dropped.
            notices.clear();
            if (auto written = writeWholeFile(texPath, recorded(choice.source), 0644); !written)
                return failedWrite(written.error().text);
        } else {
            // One kpsewhich run for all the files the checker asks about.
            std::vector<std::string> texFiles;
            for (const auto& name : loadedPackages(choice.source))
                texFiles.push_back(name + ".sty");
            for (const auto& encoding : declaredFontEncodings(choice.source))
                texFiles.push_back(fontEncodingFile(encoding));
            lookUpTexFiles(texFiles, kpsewhich);
            // The check sees the reply without any record line; recorded then appends the current
            // template's record to what it returns.
            const auto checked = checkDocument(withoutTemplateRecord(choice.source), checkContext);
            notices = checked.notices;
            if (auto written = writeWholeFile(texPath, recorded(checked.source), 0644); !written)
                return failedWrite(written.error().text);
            // A document that lost its photo place is written but not compiled, and the next reply
            // is asked for with the original prompt.
            if (checked.photo == PhotoOutcome::NotPlaced) {
                ending = Ending::PhotoLost;
            } else {
                ending = Ending::CompilationFailed;
                report({ .kind = StageKind::Compiling, .attempt = attempts, .attempts = maxCompilations });
                const auto compiled = Compile(texPath, photoPath, options.discovery, options.cancellation);
                if (cancelled()) {
                    // Whatever Compile returned, a cancelled token discards this attempt's files
                    // and reports a cancel.
                    removeGenerationFiles(texPath);
                    return cancelledResult();
                }
                if (compiled.success) {
                    report({ .kind = StageKind::Checking });
                    Cleanup(texPath);
                    giveNotices();
                    // The checker's notices first (what was changed before
                    // compiling), then what the PDF itself shows.
                    auto warnings = notices;
                    // Trace: attempt 1 fails to compile and the repaired reply compiles on attempt
                    // 2; Warnings then hold attempt 2's notices followed by the PDF checks.
                    for (auto& warning : verifyGeneratedPdf(compiled.pdfPath,
                             VerificationInput { request.UserData, request.GoalJob, request.Instruction }, templateText))
                        warnings.push_back(std::move(warning));
                    return { .Success = true, .Message = "✨ CV generated successfully!", .OutputDir = outputDir,
                        .Warnings = std::move(warnings), .Cancelled = false, .PdfPath = compiled.pdfPath };
                }
                failureText = compiled.failureText;
            }
        }
        if (attempts == maxCompilations)
            break;

        // A failed compilation goes back for repair, on the document as the
        // model wrote it; a cut reply or a lost photo place is asked for anew.
        const bool repair = ending == Ending::CompilationFailed;
        // A repair sends the failure text and the model's previous document with the request data;
        // otherwise the first prompt is sent unchanged.
        report({ .kind = repair ? StageKind::Repairing : StageKind::Asking });
        auto next = askModel(engine,
            repair ? repairPromptWithContext(failureText, withoutTemplateRecord(choice.source), request.UserData,
                         request.GoalJob, request.Instruction, templateText, photoWanted)
                   : plan.prompt,
            control);
        if (cancelled()) {
            removeGenerationFiles(texPath);
            return cancelledResult();
        }
        // A failed request ends the loop; the message then reflects the previous attempt's ending
        // and the attempts counted so far.
        if (!next)
            break;
        choice = std::move(*next);
        if (repair) {
            // Only a repair waits before recompiling. An injected pause, or else the token's wait,
            // takes the place of sleeping.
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
    }
    // These are the notices of the last checked reply, or none after a cut reply.
    giveNotices();
    // The .tex file stays in the output folder: the page's folder button opens it.
    const auto inFolder = [&outputDir](GenerateResult result) {
        result.OutputDir = outputDir;
        return result;
    };
    // Example: three failed compilations end as CompilationFailed and give
    // compilationFailureMessage with 3 and the last failure text.
    switch (ending) {
    case Ending::ReplyCut:
        return inFolder(failure(truncatedReplyMessage(attempts, failureText)));
    case Ending::PhotoLost:
        return inFolder(failure(photoNotPlacedMessage(attempts)));
    case Ending::CompilationFailed:
        break;
    }
    return inFolder(failure(compilationFailureMessage(attempts, failureText, outputDir)));
}

} // namespace kestrova::latex
