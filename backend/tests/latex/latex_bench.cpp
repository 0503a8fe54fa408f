// latex-bench: what the generation pipeline costs beyond the model's answer
// and pdflatex itself.
//
//   latex-bench [N]
//
// Runs N generations (default 10) against the loopback fake answering at once
// with a filled document, and, interleaved with them, N bare double runs of
// pdflatex over the same document with the same command line. The difference
// of the medians is the pipeline's own cost: discovery, the HTTP exchange,
// preparation, file writes, output capture and clean-up.
//
// Then, for each installed template (a filled CV itself), the cost of the
// checker that prepares a reply before compiling, next to one bare pdflatex
// run of the same document: with the package answers cached (every
// generation after the first) and with the one kpsewhich call the first
// generation of a process makes.
//
// It then times the check of the compiled PDF against the user's data (text
// read back, compared with the data and the template) N times, against one
// bare pdflatex run of the same document, and prints the ratio.

#include "ai/gemini_client.hpp"
#include "fakes/fake_gemini.hpp"
#include "core/file_io.hpp"
#include "latex/check_steps/package_check.hpp"
#include "latex/checker.hpp"
#include "latex/discovery/pdflatex_discovery.hpp"
#include "latex/installed_packages.hpp"
#include "latex/pipeline.hpp"
#include "platform/process_runner.hpp"
#include "latex/verify.hpp"
#include "core/text.hpp"
#include "latex_test_support.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace kestrova;
using Clock = std::chrono::steady_clock;

std::string filledDocument()
{
    std::string body = "\\section*{Ada Lovelace}\n\\textbf{Analyst} -- London\n";
    for (int i = 0; i < 12; ++i)
        body += "\\subsection*{Role " + std::to_string(i) + "}\n2019--2021 Lead engineer. "
            "Designed and shipped the analytical engine's first programs; wrote the notes.\n"
            "\\begin{itemize}\\item Planning \\item Review \\item Teaching\\end{itemize}\n";
    return testing::cvDocument(body);
}

// Runs of pdflatex as the compilation makes them (two for a success), and nothing else.
double barePdflatexSeconds(const std::string& pdflatex, const std::string& folder, int runs = 2)
{
    std::vector<std::string> texts { pdflatex, "-no-shell-escape", "-interaction=nonstopmode", "-halt-on-error", "cv.tex" };
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> envTexts;
    for (char** entry = environ; *entry; ++entry)
        envTexts.emplace_back(*entry);
    envTexts.push_back("openin_any=p");
    envTexts.push_back("openout_any=p");
    std::vector<char*> envp;
    for (auto& text : envTexts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    const auto started = Clock::now();
    for (int run = 0; run < runs; ++run) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        if (posix_spawn(&pid, pdflatex.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    return std::chrono::duration<double>(Clock::now() - started).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The checker's cost next to one bare pdflatex run, template by template.
void benchChecker(const std::string& pdflatex, int count)
{
    std::printf("\nchecker next to one bare pdflatex run of the same document (medians of %d):\n", count);
    double worst = 0;
    std::vector<std::filesystem::path> templates;
    for (const auto& entry : std::filesystem::directory_iterator(KESTROVA_SOURCE_DIR "/templates"))
        if (entry.path().extension() == ".tex")
            templates.push_back(entry.path());
    std::sort(templates.begin(), templates.end());
    for (const auto& path : templates) {
        const auto text = readWholeFile(path.string());
        if (!text)
            continue;
        // The first look-up of a process runs kpsewhich once for all the
        // document's packages; later ones use its answers.
        const auto kpsewhich = latex::kpsewhichBeside(pdflatex);
        platform::ProcessRequest lookUp { .program = kpsewhich };
        for (const auto& name : latex::loadedPackages(*text))
            lookUp.arguments.push_back(name + ".sty");
        const auto coldStarted = Clock::now();
        const auto found = platform::runProcess(lookUp);
        const double cold = std::chrono::duration<double>(Clock::now() - coldStarted).count();
        if (!found)
            std::fprintf(stderr, "latex-bench: %s\n", found.error().text.c_str());
        latex::lookUpPackages(latex::loadedPackages(*text), kpsewhich);
        const latex::CheckContext context { *text, "cv_photo_profile.jpg",
            [&kpsewhich](std::string_view name) { return latex::isPackageInstalled(name, kpsewhich); } };

        testing::TempDir bare;
        testing::writeFile(bare / "cv.tex", latex::checkDocument(*text, context).source);
        barePdflatexSeconds(pdflatex, bare.path(), 1);
        std::vector<double> checks;
        std::vector<double> runs;
        for (int i = 0; i < count; ++i) {
            const auto started = Clock::now();
            const auto checked = latex::checkDocument(*text, context);
            checks.push_back(std::chrono::duration<double>(Clock::now() - started).count());
            if (checked.source.empty())
                std::fprintf(stderr, "latex-bench: empty checked document\n");
            runs.push_back(barePdflatexSeconds(pdflatex, bare.path(), 1));
        }
        const double check = median(checks);
        const double run = median(runs);
        worst = std::max(worst, check / run);
        std::printf("  %-16s checker %.2f ms, pdflatex %.1f ms: %.2f %% (first of a process, kpsewhich: +%.1f ms = %.2f %%)\n",
            path.filename().c_str(), check * 1000, run * 1000, check / run * 100, cold * 1000, (check + cold) / run * 100);
    }
    std::printf("checker, highest ratio:             %.2f %% of one bare pdflatex run\n", worst * 100);
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const auto pdflatex = latex::FindPdfLatex();
    if (!pdflatex) {
        std::fprintf(stderr, "latex-bench: %s\n", pdflatex.error().text.c_str());
        return 1;
    }

    testing::TempDir working;
    testing::TempDir dataHome;
    testing::TempDir bare;
    const auto document = filledDocument();
    testing::writeFile(working / "templates/corvel.tex", document);
    // The bare runs compile the document as the pipeline prepares it.
    testing::writeFile(bare / "cv.tex", kestrova::replaceAll(document, "%% PHOTO_PLACEHOLDER", ""));
    const testing::ScopedWorkingDirectory cwd(working.path());
    const testing::ScopedEnv xdg("XDG_DATA_HOME", dataHome.path());

    fakes::FakeGemini fake({ fakes::candidateReply(document) });
    if (auto started = fake.start(); !started) {
        std::fprintf(stderr, "latex-bench: %s\n", started.error().text.c_str());
        return 1;
    }
    ai::GeminiClient::Options clientOptions;
    clientOptions.serviceUrl = fake.url();
    auto client = std::make_shared<const ai::GeminiClient>("AIzaBenchKey-0123456789abcdef", clientOptions);
    latex::GenerationOptions options;
    options.engine = [&client] { return latex::GenerationEngine { "AIzaBenchKey-0123456789abcdef", client }; };

    GenerateRequest request;
    request.UserData = "Ada Lovelace, analyst, London";
    request.TemplateName = "corvel.tex";

    // One of each first, so that fonts and caches are warm for both.
    latex::generateCV(request, options);
    barePdflatexSeconds(*pdflatex, bare.path());

    std::vector<double> generations;
    std::vector<double> bareRuns;
    for (int i = 0; i < count; ++i) {
        // Alternate which goes first, so that drift in the machine's load
        // falls on both alike.
        if (i % 2)
            bareRuns.push_back(barePdflatexSeconds(*pdflatex, bare.path()));
        const auto started = Clock::now();
        const auto result = latex::generateCV(request, options);
        generations.push_back(std::chrono::duration<double>(Clock::now() - started).count());
        if (!result.Success) {
            std::fprintf(stderr, "latex-bench: generation failed: %s\n", result.Message.c_str());
            return 1;
        }
        if (i % 2 == 0)
            bareRuns.push_back(barePdflatexSeconds(*pdflatex, bare.path()));
        // Each generation within one second writes the same file name; keep the folder small.
        std::filesystem::remove_all(dataHome / "Kestrova/output");
    }

    const double generation = median(generations);
    const double reference = median(bareRuns);
    const double fastestGeneration = *std::min_element(generations.begin(), generations.end());
    const double fastestReference = *std::min_element(bareRuns.begin(), bareRuns.end());
    std::printf("generations (fake answers at once): %d, median %.1f ms, fastest %.1f ms\n", count, generation * 1000,
        fastestGeneration * 1000);
    std::printf("bare pdflatex, two runs:            %d, median %.1f ms, fastest %.1f ms\n", count, reference * 1000,
        fastestReference * 1000);
    std::printf("pipeline overhead, medians:         %+.1f ms = %+.2f %% of the bare runs\n",
        (generation - reference) * 1000, (generation - reference) / reference * 100);
    std::printf("pipeline overhead, fastest:         %+.1f ms = %+.2f %% of the bare runs\n",
        (fastestGeneration - fastestReference) * 1000, (fastestGeneration - fastestReference) / fastestReference * 100);

    benchChecker(*pdflatex, count);
    // The check after a successful compilation, against one bare run.
    const auto pdf = bare / "cv.pdf";
    const latex::VerificationInput input { request.UserData, request.GoalJob, request.Instruction };
    std::vector<double> checks;
    std::vector<double> singleRuns;
    std::size_t warnings = 0;
    for (int i = 0; i < count; ++i) {
        singleRuns.push_back(barePdflatexSeconds(*pdflatex, bare.path(), 1));
        const auto started = Clock::now();
        warnings = latex::verifyGeneratedPdf(pdf, input, document).size();
        checks.push_back(std::chrono::duration<double>(Clock::now() - started).count());
    }
    const double check = median(checks);
    const double singleRun = median(singleRuns);
    std::printf("check of the PDF (%zu warnings):     %d, median %.2f ms, fastest %.2f ms\n", warnings, count,
        check * 1000, *std::min_element(checks.begin(), checks.end()) * 1000);
    std::printf("bare pdflatex, one run:             %d, median %.1f ms\n", count, singleRun * 1000);
    std::printf("check / one pdflatex run, medians:  %.2f %%\n", check / singleRun * 100);
    return 0;
}
