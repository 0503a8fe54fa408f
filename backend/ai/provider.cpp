/*
 * Maps the provider enum to and from the ids the settings use, decides whether a provider has what
 * a request needs, and builds the matching client. makeAiClient checks isConfigured first, so a
 * caller gets either a usable client or null, never a Gemini client without a key.
 */
#include "ai/provider.hpp"

#include "ai/gemini_client.hpp"
#include "ai/openai/openai_client.hpp"
#include "core/text.hpp"

namespace kestrova::ai {

std::string_view providerId(Provider provider)
{
    // Every value other than OpenAiCompatible gives "gemini", so providerFromId(providerId(p))
    // returns p for both enumerators.
    return provider == Provider::OpenAiCompatible ? "openai" : "gemini";
}

std::optional<Provider> providerFromId(std::string_view id)
{
    if (id == "gemini")
        return Provider::Gemini;
    if (id == "openai")
        return Provider::OpenAiCompatible;
    return std::nullopt;
}

bool isConfigured(const ProviderConfig& config, std::string_view key)
{
    // The key is not consulted for this provider, so a local server with an empty key still counts
    // as configured.
    if (config.provider == Provider::OpenAiCompatible)
        return !isBlank(config.baseUrl);
    return !key.empty();
}

std::shared_ptr<const AiClient> makeAiClient(const ProviderConfig& config, const std::string& key)
{
    if (!isConfigured(config, key))
        return nullptr;
    if (config.provider == Provider::OpenAiCompatible) {
        // The pause is left empty, so the client waits the real time and a cancellation can end
        // that wait early.
        return std::make_shared<const OpenAiClient>(key,
            OpenAiClient::Options { .baseUrl = config.baseUrl, .model = config.model, .timeout = config.timeout, .pause = {} });
    }
    GeminiClient::Options options;
    options.model = config.geminiModel;
    return std::make_shared<const GeminiClient>(key, std::move(options));
}

} // namespace kestrova::ai
