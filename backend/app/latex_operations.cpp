#include "app/app.hpp"

#include "core/cancellation.hpp"
#include "latex/catalogue.hpp"
#include "latex/pipeline.hpp"

#include <algorithm>
#include <exception>

namespace kestrova {

Result<std::vector<Template>> App::GetTemplates()
{
    return latex::GetTemplates();
}

GenerateResult App::GenerateCV(const GenerateRequest& request)
{
    return GenerateCV(request, StageObserver {});
}

GenerateResult App::GenerateCV(const GenerateRequest& request, const StageObserver& progress)
{
    const auto token = std::make_shared<CancellationToken>();
    {
        std::lock_guard lock(m_lock);
        m_generations.push_back(token);
    }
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
        options.engine = [this]() {
            auto current = engine();
            return latex::GenerationEngine { std::move(current.apiKey), std::move(current.gemini) };
        };
        options.progress = progress;
        options.cancellation = token.get();
        return latex::generateCV(request, options);
    } catch (const std::exception& fault) {
        GenerateResult failed;
        failed.Message = std::string("❌ ") + fault.what();
        return failed;
    }
}

void App::CancelGeneration()
{
    std::lock_guard lock(m_lock);
    for (const auto& token : m_generations)
        token->cancel();
}

} // namespace kestrova
