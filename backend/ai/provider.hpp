#pragma once

#include "ai/ai_client.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ai {

enum class Provider {
    Gemini,
    OpenAiCompatible,
};

// The names the settings file and the page use: "gemini", "openai".
std::string_view providerId(Provider provider);
std::optional<Provider> providerFromId(std::string_view id);

inline constexpr std::string_view defaultGeminiModel = "gemini-flash-latest";
inline constexpr std::chrono::seconds defaultOpenAiTimeout { 300 };

// Which model answers, and where it is reached. Keys are kept apart, in the
// protected storage.
struct ProviderConfig {
    Provider provider = Provider::Gemini;
    std::string geminiModel = std::string(defaultGeminiModel);
    // OpenAI-compatible server: base URL (".../v1") and model id.
    std::string baseUrl;
    std::string model;
    std::chrono::seconds timeout = defaultOpenAiTimeout;
    // The privacy switch, saved with these settings: when set, the person's
    // contact details are replaced by placeholders before any request.
    bool keepContactDetailsLocal = false;
};

// True when a request can be tried: Gemini with a key; an OpenAI-compatible
// server with a base URL (a local server needs no key).
bool isConfigured(const ProviderConfig& config, std::string_view key);

// The client of the chosen provider; null when it is not configured.
std::shared_ptr<const AiClient> makeAiClient(const ProviderConfig& config, const std::string& key);

} // namespace kestrova::ai
