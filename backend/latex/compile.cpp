#include "latex/compile.hpp"

#include "core/file_io.hpp"
#include "core/text.hpp"
#include "latex/discovery/pdflatex_discovery.hpp"
#include "latex/prepare.hpp"
#include "platform/environment.hpp"
#include "platform/process_runner.hpp"

#include <array>
#include <charconv>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrova::latex {

namespace {

constexpr std::size_t maxDigestLines = 5;
constexpr std::size_t outputTailBytes = 800;
constexpr auto defaultTimeLimit = std::chrono::seconds(60);

constexpr std::array<std::string_view, 7> auxiliarySuffixes {
    ".aux", ".log", ".out", ".toc", ".fls", ".fdb_latexmk", ".synctex.gz"
};

bool endsWithTex(std::string_view path)
{
    return path.ends_with(".tex");
}

bool exists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

std::string outputTail(std::string_view output)
{
    if (output.size() > outputTailBytes)
        return "..." + std::string(output.substr(output.size() - outputTailBytes));
    return std::string(output);
}

// One pdflatex run over a source that a model wrote: no shell escape, and
// kpathsea's paranoid mode, so the document can neither run commands nor read
// or write files outside its own folder.
platform::ProcessRequest pdflatexRun(const std::string& pdflatex, const std::string& texPath, std::chrono::seconds limit)
{
    const std::filesystem::path path(texPath);
    platform::ProcessRequest request;
    request.program = pdflatex;
    request.arguments = { "-no-shell-escape", "-interaction=nonstopmode", "-halt-on-error", path.filename().string() };
    request.workingDirectory = path.parent_path().string();
    request.extraEnvironment = { { "openin_any", "p" }, { "openout_any", "p" } };
    request.timeLimit = limit;
    return request;
}

CompileResult compileFailure(std::string text)
{
    return CompileResult { false, {}, std::move(text) };
}

} // namespace

std::string texStem(std::string_view texPath)
{
    if (endsWithTex(texPath))
        texPath.remove_suffix(4);
    return std::string(texPath);
}

std::chrono::seconds compileTimeLimit()
{
    const auto value = platform::environmentValue("KESTROVA_COMPILE_TIMEOUT");
    if (!value)
        return defaultTimeLimit;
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

CompileResult Compile(const std::string& givenPath, const std::string& photoPath, const DiscoveryOptions& discovery)
{
    const auto pdflatex = FindPdfLatex(discovery);
    if (!pdflatex)
        return compileFailure(pdflatex.error().text);

    const auto texPath = endsWithTex(givenPath) ? givenPath : givenPath + ".tex";
    if (auto injected = injectPhoto(texPath, photoPath); !injected)
        return compileFailure("Photo injection error: " + injected.error().text);
    if (auto sanitized = sanitize(texPath); !sanitized)
        return compileFailure("Sanitization error: " + sanitized.error().text);

    const auto stem = texStem(texPath);
    const auto limit = compileTimeLimit();
    std::string output;
    for (int run = 1; run <= 2; ++run) {
        auto outcome = platform::runProcess(pdflatexRun(*pdflatex, texPath, limit));
        if (!outcome) {
            // Not started: the next run is tried all the same, and without a
            // PDF the digest falls back on this text.
            output = outcome.error().text;
            continue;
        }
        output = std::move(outcome->output);
        if (outcome->timedOut) {
            // A killed run can leave a PDF cut short; it is no success.
            ::unlink((stem + ".pdf").c_str());
            const auto stopped = "pdflatex timed out after " + std::to_string(limit.count()) + " s and was stopped";
            return compileFailure(output.empty() ? stopped : outputTail(output) + "\n" + stopped);
        }
    }

    if (exists(stem + ".pdf"))
        return CompileResult { true, stem + ".pdf", {} };
    return compileFailure(extractLatexError(texPath, output));
}

std::string extractLatexError(const std::string& texPath, std::string_view output)
{
    const auto log = readWholeFile(texStem(texPath) + ".log");
    if (!log)
        return std::string(output);

    std::vector<std::string_view> collected;
    std::string_view rest(*log);
    while (collected.size() < maxDigestLines) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end);
        if (line.starts_with('!') || line.find("Error") != std::string_view::npos)
            collected.push_back(trimWhiteSpace(line));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    if (collected.empty())
        return outputTail(output);

    std::string digest;
    for (const auto& line : collected) {
        if (!digest.empty())
            digest += '\n';
        digest += line;
    }
    return digest;
}

void Cleanup(const std::string& texPath)
{
    const auto stem = texStem(texPath);
    for (const auto suffix : auxiliarySuffixes)
        ::unlink((stem + std::string(suffix)).c_str());
}

} // namespace kestrova::latex
