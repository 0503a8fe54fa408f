/*
 * Runs CV generation and refinement behind one wrapper, runGeneration. The wrapper registers a
 * cancellation token, builds the options handed to the latex pipeline and turns any std::exception
 * into a failed result. The engine is fetched through options.engine at each call, so the pipeline
 * sees the key and client current at that moment. When the privacy switch is on, that client is
 * wrapped in a redacting client. CancelGeneration signals every registered token, so it stops all
 * running generations at once.
 */
#include "app/app.hpp"

#include "core/cancellation.hpp"
#include "latex/catalogue.hpp"
#include "latex/cv_versions.hpp"
#include "latex/pipeline.hpp"
#include "latex/refine.hpp"
#include "files/output_folder.hpp"
#include "privacy/redacting_client.hpp"
#include "privacy/redaction.hpp"

#include <algorithm>
#include <exception>

namespace kestrova {

Result<std::vector<Template>> App::GetTemplates()
{
    return latex::GetTemplates();
}

GenerateResult App::GenerateCV(const GenerateRequest& request)
{
    // Passes an empty observer and no token, so runGeneration creates and registers one.
    return GenerateCV(request, StageObserver {});
}

GenerateResult App::GenerateCV(const GenerateRequest& request, const StageObserver& progress,
    std::shared_ptr<CancellationToken> cancellation)
{
    return runGeneration(request, progress, std::move(cancellation),
        [&request](const latex::GenerationOptions& options) { return latex::generateCV(request, options); });
}

GenerateResult App::RefineCV(const GenerateRequest& request, const std::string& pdfPath, const std::string& change,
    const StageObserver& progress, std::shared_ptr<CancellationToken> cancellation)
{
    // Only a CV of the output folder is read, whatever path the page names.
    const auto pdf = files::outputPdf(pdfPath);
    // A refused path ends here with a message and never registers a generation.
    if (!pdf) {
        GenerateResult refused;
        refused.Message = "❌ The CV to change cannot be read: " + pdf.error().text;
        return refused;
    }
    // texPath is captured by reference and lives until runGeneration returns, which is after make
    // has finished.
    const auto texPath = latex::texBeside(*pdf);
    return runGeneration(request, progress, std::move(cancellation),
        [&](const latex::GenerationOptions& options) { return latex::refineCV(request, texPath, change, options); });
}

GenerateResult App::runGeneration(const GenerateRequest& request, const StageObserver& progress,
    std::shared_ptr<CancellationToken> cancellation,
    const std::function<GenerateResult(const latex::GenerationOptions&)>& make)
{
    // A caller's token is reused, so the caller's own cancel and CancelGeneration both reach the
    // same run.
    const auto token = cancellation ? std::move(cancellation) : std::make_shared<CancellationToken>();
    {
        std::lock_guard lock(m_lock);
        m_generations.push_back(token);
    }
    // Removes the token on every exit path, including an exception. It refers to token, which is
    // declared before it and so outlives it.
    struct Unregister {
        App& app;
        const std::shared_ptr<CancellationToken>& token;
        ~Unregister()
        {
            std::lock_guard lock(app.m_lock);
            std::erase(app.m_generations, token);
        }
    } unregister { *this, token };

    // The page learns of every failure through the result, never through a
    // rejected call, so even an unexpected fault becomes a message.
    try {
        latex::GenerationOptions options;
        // With the privacy switch on, every request of this generation goes
        // through one mapping of the person's details to placeholders.
        const auto redaction = providerState().config.keepContactDetailsLocal ? redactionFor(request) : nullptr;
        std::shared_ptr<const privacy::RedactingClient> latestClient;
        // The pipeline calls this whenever it needs the engine. Each call wraps the current client
        // anew, and latestClient keeps only the newest wrapper, whose warnings are collected
        // below.
        options.engine = [this, &redaction, &latestClient]() {
            auto current = engine();
            // Without a client, nothing is wrapped and the empty client passes through unchanged.
            if (redaction && current.client) {
                latestClient = std::make_shared<const privacy::RedactingClient>(std::move(current.client), redaction);
                current.client = latestClient;
            }
            return latex::GenerationEngine { std::move(current.apiKey), std::move(current.client) };
        };
        options.progress = progress;
        // The raw pointer stays valid because token is held until this function returns.
        options.cancellation = token.get();
        GenerateResult result = make(options);
        if (latestClient) {
            for (const auto& warning : latestClient->warnings())
                result.Warnings.push_back(warning);
        }
        return result;
    } catch (const std::exception& fault) {
        GenerateResult failed;
        failed.Message = std::string("❌ ") + fault.what();
        return failed;
    }
}

void App::CancelGeneration()
{
    std::lock_guard lock(m_lock);
    // Cancelling under m_lock keeps a finishing generation from unregistering in mid-loop. Each
    // token is only signalled, and each run ends by its own path.
    for (const auto& token : m_generations)
        token->cancel();
}

} // namespace kestrova
