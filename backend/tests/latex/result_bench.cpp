// result-bench: what the user waits for around a result.
//
//   result-bench [N]
//
// Preview: a two-page CV (a template filled twice over, compiled with
// pdflatex) rendered page by page as the result panel asks for it (poppler,
// PNG, data URL), N times per page, next to pdftoppm making the same
// 1000-pixel-wide PNG of the same page (one process per page, as a viewer
// would run it). Medians in milliseconds.
//
// Cancel: a generation against the loopback fake is cancelled in each stage
// that can last (the model request, a rate-limit wait, pdflatex, the pause
// before a recompilation) and the time from the cancel to the generation's
// return is measured, N times per stage. That return is what the page waits
// for before it comes back to rest.

#include "ai/gemini_client.hpp"
#include "core/cancellation.hpp"
#include "core/file_io.hpp"
#include "fakes/fake_gemini.hpp"
#include "latex/discovery/pdflatex_discovery.hpp"
#include "latex/pipeline.hpp"
#include "latex_test_support.hpp"
#include "preview/pdf_preview.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace kestrova;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// A template's body twice, a page break between: a two-page CV of real look.
std::string twoPageCv(const std::string& templateText)
{
    const auto begin = templateText.find("\\begin{document}");
    const auto end = templateText.rfind("\\end{document}");
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    const auto bodyStart = begin + std::string_view("\\begin{document}").size();
    const auto body = templateText.substr(bodyStart, end - bodyStart);
    return templateText.substr(0, bodyStart) + body + "\n\\clearpage\n" + body + templateText.substr(end);
}

void benchPreview(const fs::path& folder, int runs)
{
    const auto templateText = readWholeFile(std::string(KESTROVA_SOURCE_DIR) + "/templates/swe.tex");
    if (!templateText) {
        std::printf("preview: %s\n", templateText.error().text.c_str());
        return;
    }
    (void)writeWholeFile((folder / "cv.tex").string(), twoPageCv(*templateText));
    const auto compile = "cd " + quoted(folder.string())
        + " && pdflatex -interaction=nonstopmode cv.tex >/dev/null 2>&1 && pdflatex -interaction=nonstopmode cv.tex >/dev/null 2>&1";
    if (std::system(compile.c_str()) != 0) {
        std::printf("preview: the two-page CV did not compile\n");
        return;
    }
    const auto pdf = (folder / "cv.pdf").string();
    const auto first = preview::renderPdfPage(pdf, 0, 1000);
    if (!first) {
        std::printf("preview: %s\n", first.error().text.c_str());
        return;
    }
    std::printf("preview of %s (%d pages, 1000 px wide), median of %d:\n", pdf.c_str(), first->pageCount, runs);
    std::printf("  page  kestrova ms  pdftoppm ms  ratio\n");
    for (int page = 0; page < first->pageCount; ++page) {
        std::vector<double> ours;
        std::vector<double> theirs;
        for (int run = 0; run < runs; ++run) {
            auto start = Clock::now();
            const auto rendered = preview::renderPdfPage(pdf, page, 1000);
            const auto url = rendered ? preview::pngDataUrl(rendered->png) : std::string();
            ours.push_back(millisecondsSince(start));
            const auto command = "pdftoppm -png -singlefile -f " + std::to_string(page + 1) + " -l "
                + std::to_string(page + 1) + " -scale-to-x 1000 -scale-to-y -1 " + quoted(pdf) + " "
                + quoted((folder / "reference").string());
            start = Clock::now();
            if (std::system(command.c_str()) != 0)
                std::printf("  pdftoppm failed\n");
            theirs.push_back(millisecondsSince(start));
        }
        std::printf("  %4d  %11.1f  %11.1f  %5.2f\n", page + 1, median(ours), median(theirs),
            median(ours) / median(theirs));
    }
}

// Cancels a little after the stage is reached, as a click would.
struct StageCase {
    const char* name;
    std::vector<fakes::FakeReply> replies;
    latex::StageKind cancelAt;
};

void benchCancel(const fs::path& folder, int runs)
{
    using namespace std::chrono_literals;
    const auto templates = folder / "work" / "templates";
    fs::create_directories(templates);
    (void)writeWholeFile((templates / "corvel.tex").string(), testing::cvDocument("TEMPLATE"));
    fs::current_path(folder / "work");
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("KESTROVA_COMPILE_TIMEOUT", "120", 1);

    auto slow = fakes::candidateReply(testing::cvDocument("Ada"));
    slow.delayMs = 60000;
    fakes::FakeReply limited { .status = 429, .body = R"({"error":{"code":429,"message":"quota","status":"RESOURCE_EXHAUSTED"}})" };
    const auto endless = fakes::candidateReply(testing::cvDocument("Loop \\def\\x{\\x}\\x"));
    const auto broken = fakes::candidateReply(testing::brokenDocument("first"));
    const StageCase cases[] = {
        { "model request", { slow }, latex::StageKind::Asking },
        { "rate-limit wait", { limited }, latex::StageKind::Waiting },
        { "pdflatex", { endless }, latex::StageKind::Compiling },
        { "pause before recompiling", { broken, broken }, latex::StageKind::Repairing },
    };
    std::printf("cancel to the generation's return, median of %d (goal: under 300 ms):\n", runs);
    for (const auto& c : cases) {
        std::vector<double> took;
        for (int run = 0; run < runs; ++run) {
            fakes::FakeGemini fake(c.replies);
            if (!fake.start())
                return;
            ai::GeminiClient::Options clientOptions;
            clientOptions.serviceUrl = fake.url();
            const auto client = std::make_shared<const ai::GeminiClient>("AIzaBench-0123456789abcdef", clientOptions);
            CancellationToken token;
            Clock::time_point cancelledAt;
            std::thread canceller;
            latex::GenerationOptions options;
            options.engine = [&client] { return latex::GenerationEngine { "AIzaBench-0123456789abcdef", client }; };
            options.cancellation = &token;
            options.progress = [&](const latex::GenerationStage& stage) {
                // The repair request is answered at once; the pause follows it.
                if (stage.kind == c.cancelAt && !canceller.joinable())
                    canceller = std::thread([&] {
                        std::this_thread::sleep_for(stage.kind == latex::StageKind::Repairing ? 600ms : 300ms);
                        cancelledAt = Clock::now();
                        token.cancel();
                    });
            };
            GenerateRequest request;
            request.UserData = "Ada Lovelace";
            request.TemplateName = "corvel.tex";
            const auto result = latex::generateCV(request, options);
            const auto returnedAt = Clock::now();
            if (canceller.joinable())
                canceller.join();
            if (!result.Cancelled) {
                std::printf("  %-26s not cancelled: %s\n", c.name, result.Message.c_str());
                break;
            }
            took.push_back(std::chrono::duration<double, std::milli>(returnedAt - cancelledAt).count());
        }
        std::printf("  %-26s %7.1f ms\n", c.name, median(took));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char pattern[] = "/tmp/kestrova-result-bench.XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const fs::path folder(pattern);
    benchPreview(folder, runs);
    benchCancel(folder, runs);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
