/*
 * Turns a .tex file into a PDF with pdflatex. Compile finds pdflatex, injects the photo and
 * sanitises the file in place, and deletes any old PDF beside it. It then copies the document, and
 * the photo copy, into a scratch folder and runs pdflatex there up to twice within the sandbox's
 * limits. A cancel, a sandbox stop or a LaTeX error ends the compilation with a failure text;
 * after a LaTeX error, diagnoseFailedRun reruns pdflatex without halting to gather every error.
 * Only the second run's PDF is copied back beside the .tex.
 */
#include "latex/compile.hpp"

#include "core/file_io.hpp"
#include "core/scratch_folder.hpp"
#include "core/text.hpp"
#include "latex/discovery/pdflatex_discovery.hpp"
#include "latex/error_digest.hpp"
#include "latex/prepare.hpp"
#include "latex/sandbox.hpp"
#include "platform/environment.hpp"
#include "platform/process_runner.hpp"

#include <array>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrova::latex {

namespace {

// Output kept from a run the sandbox stopped: its last 800 bytes, led by "..." when more was cut.
constexpr std::size_t outputTailBytes = 800;
// A failed run's log is read from its end: beyond this size only its last part.
constexpr std::size_t maxLogBytes = 1u << 20;
// Used when the timeout setting is unset, is not a whole number or is not positive.
constexpr auto defaultTimeLimit = std::chrono::seconds(60);

constexpr std::array<std::string_view, 7> auxiliarySuffixes {
    ".aux", ".log", ".out", ".toc", ".fls", ".fdb_latexmk", ".synctex.gz"
};

bool endsWithTex(std::string_view path)
{
    return path.ends_with(".tex");
}

// Example: a 1000-byte output gives "..." and its last 800 bytes; 800 bytes or fewer are returned
// whole.
std::string outputTail(std::string_view output)
{
    if (output.size() > outputTailBytes)
        return "..." + std::string(output.substr(output.size() - outputTailBytes));
    return std::string(output);
}

CompileResult compileFailure(std::string text)
{
    return CompileResult { false, {}, std::move(text) };
}

// lstat does not follow links, so a symbolic link counts as no file. An empty file counts as none
// too, so a zero-byte PDF never passes as a result.
bool isRegularFile(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

// A private folder holding a copy of the prepared document and of the photo
// copy beside it: pdflatex works there and never sees the output folder.
Result<ScratchFolder> prepareScratchFolder(const std::string& texPath, const std::string& photoPath)
{
    auto scratch = ScratchFolder::create("kestrova-compile");
    if (!scratch)
        return fail(scratch.error());
    const std::filesystem::path texFile(texPath);
    if (auto copied = copyFile(texPath, (std::filesystem::path(scratch->path()) / texFile.filename()).string()); !copied)
        return fail(copied.error());
    // With no photo, nothing more is copied. The copy beside the .tex is taken only when it is a
    // non-empty regular file; when it is missing, compilation goes on without it.
    if (!photoPath.empty()) {
        const auto photoName = photoCopyName(photoPath);
        const auto photoCopy = (texFile.parent_path() / photoName).string();
        if (isRegularFile(photoCopy)) {
            if (auto copied = copyFile(photoCopy, (std::filesystem::path(scratch->path()) / photoName).string()); !copied)
                return fail(copied.error());
        }
    }
    return scratch;
}

// Why the sandbox stopped a run, or empty when the run ended by itself.
std::string stoppedRunText(const platform::ProcessOutcome& outcome, std::chrono::seconds limit)
{
    if (outcome.timedOut)
        return "pdflatex timed out after " + std::to_string(limit.count()) + " s and was stopped";
    if (outcome.folderLimitExceeded)
        return "pdflatex was stopped: the files it wrote passed the limit of 256 MiB";
    // These compare the exit status with 128 plus a signal number, the shell's form for death by
    // that signal; any other status is left to the caller as an ordinary exit.
    if (outcome.exitStatus == 128 + SIGXFSZ)
        return "pdflatex was stopped: a file it wrote passed the limit of 64 MiB";
    if (outcome.exitStatus == 128 + SIGXCPU)
        return "pdflatex was stopped: it used more processor time than allowed";
    if (outcome.exitStatus == 128 + SIGKILL)
        return "pdflatex was stopped by the system (time or memory limit)";
    return {};
}

} // namespace

std::string texStem(std::string_view texPath)
{
    // Case-sensitive: "cv.tex" gives "cv", while "cv.TEX" and "cv" come back unchanged.
    if (endsWithTex(texPath))
        texPath.remove_suffix(4);
    return std::string(texPath);
}

std::chrono::seconds compileTimeLimit()
{
    const auto value = platform::environmentValue("KESTROVA_COMPILE_TIMEOUT");
    if (!value)
        return defaultTimeLimit;
    // Example: " 90 " trims to "90" and gives 90 s. "90s", "+5", "0", "-3" and a number too large
    // for long long all give 60 s, since from_chars must succeed and consume every character.
    const auto text = trimWhiteSpace(*value);
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds <= 0)
        return defaultTimeLimit;
    return std::chrono::seconds(seconds);
}

CompileResult Compile(const std::string& texPath, const std::string& photoPath)
{
    return Compile(texPath, photoPath, DiscoveryOptions {});
}

CompileResult Compile(const std::string& givenPath, const std::string& photoPath, const DiscoveryOptions& discovery,
    const CancellationToken* cancellation)
{
    // Discovery runs on every compilation, so pdflatex installed while the program runs is found
    // on the next try.
    const auto pdflatex = FindPdfLatex(discovery);
    if (!pdflatex)
        return compileFailure(pdflatex.error().text);

    const auto texPath = endsWithTex(givenPath) ? givenPath : givenPath + ".tex";
    if (auto injected = injectPhoto(texPath, photoPath); !injected)
        return compileFailure("Photo injection error: " + injected.error().text);
    if (auto sanitized = sanitize(texPath); !sanitized)
        return compileFailure("Sanitization error: " + sanitized.error().text);

    // A PDF left by an earlier attempt or generation must never pass for
    // this attempt's result.
    const auto pdfPath = texStem(texPath) + ".pdf";
    ::unlink(pdfPath.c_str());

    // From here pdflatex sees only the scratch copy; scratchTex and scratchPdf name that copy and
    // the PDF it will produce.
    auto scratch = prepareScratchFolder(texPath, photoPath);
    if (!scratch)
        return compileFailure("Compilation error: " + scratch.error().text);
    const auto texName = std::filesystem::path(texPath).filename().string();
    const auto scratchTex = (std::filesystem::path(scratch->path()) / texName).string();
    const auto scratchPdf = texStem(scratchTex) + ".pdf";

    const auto limit = compileTimeLimit();
    // Two runs, so that what the first writes to the .aux is read by the second; a PDF counts only
    // after the second run.
    for (int run = 1; run <= 2; ++run) {
        auto invocation = sandboxedPdflatexRun(*pdflatex, scratch->path(), texName, limit);
        // Each run gets the token, so a cancel ends the running pdflatex; the diagnostic rerun
        // gets none.
        invocation.cancellation = cancellation;
        auto outcome = platform::runProcess(invocation);
        if (!outcome)
            return compileFailure(outcome.error().text);
        // Cancellation is checked before the sandbox causes, so a run killed by a cancel is
        // reported as cancelled.
        if (outcome->cancelled)
            return compileFailure("pdflatex was stopped: the generation was cancelled");
        if (const auto stopped = stoppedRunText(*outcome, limit); !stopped.empty())
            return compileFailure(outcome->output.empty() ? stopped : outputTail(outcome->output) + "\n" + stopped);
        // A run that stopped at an error is not repeated: the second run
        // would only meet the same error.
        if (outcome->exitStatus != 0 || run == 2) {
            // Trace: run 1 exits 0 and the loop goes on; run 2 exits 0 with a non-empty PDF and
            // the loop ends. Any non-zero exit, or a second run that exits 0 without a PDF, goes
            // to diagnoseFailedRun.
            if (outcome->exitStatus == 0 && isRegularFile(scratchPdf))
                break;
            return compileFailure(diagnoseFailedRun(*pdflatex, scratchTex, outcome->output, limit));
        }
    }

    // Only the PDF leaves the scratch folder; the log and auxiliary files go with it.
    if (auto copied = copyFile(scratchPdf, pdfPath); !copied)
        return compileFailure("Compilation error: " + copied.error().text);
    return CompileResult { true, pdfPath, {} };
}

std::string extractLatexError(const std::string& texPath, std::string_view output)
{
    // Only the last MiB of the log is read. With no log, the whole pdflatex output is returned; an
    // unreadable .tex still gives a digest, with an empty source.
    const auto log = readFileTail(texStem(texPath) + ".log", maxLogBytes);
    if (!log)
        return std::string(output);
    const auto document = readWholeFile(texPath);
    return digestLatexLog(*log, output, document ? std::string_view(*document) : std::string_view());
}

std::string diagnoseFailedRun(const std::string& pdflatex, const std::string& scratchTex, std::string_view output,
    std::chrono::seconds limit)
{
    const auto logPath = texStem(scratchTex) + ".log";
    // Read before the rerun: both runs write the same .log, and the rerun would overwrite the
    // failed run's log.
    const auto firstLog = readFileTail(logPath, maxLogBytes);
    const auto folder = std::filesystem::path(scratchTex).parent_path().string();
    const auto name = std::filesystem::path(scratchTex).filename().string();
    const auto document = readWholeFile(scratchTex);
    const std::string_view source = document ? std::string_view(*document) : std::string_view();

    // The run stopped at the first error; one more run that does not stop
    // shows all of them, so that one repair can fix them together. Its PDF,
    // made in spite of the errors, is never used.
    auto diagnostic = platform::runProcess(sandboxedPdflatexRun(pdflatex, folder, name, limit, HaltOnError::No));
    const auto pdf = texStem(scratchTex) + ".pdf";
    ::unlink(pdf.c_str());
    // The rerun's log is used only when the rerun ended by itself and its log holds parsed errors.
    // Otherwise the failed run's log is used, and with neither the raw output.
    if (diagnostic && stoppedRunText(*diagnostic, limit).empty()) {
        if (const auto log = readFileTail(logPath, maxLogBytes); log && !parseLatexErrors(*log).empty())
            return digestLatexLog(*log, output, source);
    }
    if (!firstLog)
        return std::string(output);
    return digestLatexLog(*firstLog, output, source);
}

void Cleanup(const std::string& texPath)
{
    const auto stem = texStem(texPath);
    // Each unlink's result is ignored, so a missing file is no failure.
    for (const auto suffix : auxiliarySuffixes)
        ::unlink((stem + std::string(suffix)).c_str());
}

} // namespace kestrova::latex
