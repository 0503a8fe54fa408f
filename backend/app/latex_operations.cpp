#include "app/app.hpp"

#include "latex/catalogue.hpp"
#include "latex/pipeline.hpp"

#include <exception>

namespace kestrova {

Result<std::vector<Template>> App::GetTemplates()
{
    return latex::GetTemplates();
}

GenerateResult App::GenerateCV(const GenerateRequest& request)
{
    // The page learns of every failure through the result, never through a
    // rejected call, so even an unexpected fault becomes a message.
    try {
        latex::GenerationOptions options;
        options.engine = [this]() {
            auto current = engine();
            return latex::GenerationEngine { std::move(current.apiKey), std::move(current.client) };
        };
        return latex::generateCV(request, options);
    } catch (const std::exception& fault) {
        return { .Success = false, .Message = std::string("❌ ") + fault.what(), .OutputDir = {} };
    }
}

} // namespace kestrova
