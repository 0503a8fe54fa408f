#include "app/app.hpp"

#include "latex/catalogue.hpp"
#include "latex/pipeline.hpp"
#include "privacy/redacting_client.hpp"
#include "privacy/redaction.hpp"

#include <exception>

namespace kestrova {

Result<std::vector<Template>> App::GetTemplates()
{
    return latex::GetTemplates();
}

GenerateResult App::GenerateCV(const GenerateRequest& request)
{
    return generate(request, {});
}

GenerateResult App::generate(const GenerateRequest& request, std::function<void(std::string_view)> progress)
{
    // The page learns of every failure through the result, never through a
    // rejected call, so even an unexpected fault becomes a message.
    try {
        latex::GenerationOptions options;
        options.progress = std::move(progress);
        // With the privacy switch on, every request of this generation goes
        // through one mapping of the person's details to placeholders.
        const auto redaction = providerState().config.keepContactDetailsLocal ? redactionFor(request) : nullptr;
        std::shared_ptr<const privacy::RedactingClient> latestClient;
        options.engine = [this, &redaction, &latestClient]() {
            auto current = engine();
            if (redaction && current.client) {
                latestClient = std::make_shared<const privacy::RedactingClient>(std::move(current.client), redaction);
                current.client = latestClient;
            }
            return latex::GenerationEngine { std::move(current.apiKey), std::move(current.client) };
        };
        GenerateResult result = latex::generateCV(request, options);
        if (latestClient) {
            for (const auto& warning : latestClient->warnings())
                result.Message += "\n⚠ " + warning;
        }
        return result;
    } catch (const std::exception& fault) {
        return { .Success = false, .Message = std::string("❌ ") + fault.what(), .OutputDir = {} };
    }
}

} // namespace kestrova
