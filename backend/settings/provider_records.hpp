#pragma once

#include "core/records.hpp"

#include <string>
#include <vector>

namespace kestrova {

// A local server's usual address, offered by the Settings tab.
struct ProviderPreset {
    std::string Name;
    std::string BaseURL;
};

// The provider settings as the page sees and sends them. Keys never travel to
// the page: APIKey is only ever sent by the page (empty keeps the saved key),
// the masks come back.
struct ProviderSettings {
    std::string Provider = "gemini"; // "gemini" or "openai"
    std::string GeminiModel;
    std::string BaseURL;
    std::string Model;
    long long TimeoutSeconds = 300;
    std::string APIKey;
    bool ClearAPIKey = false;
    // Contact details replaced by placeholders before any request.
    bool KeepContactDetailsLocal = false;
    std::string GeminiKeyMask;
    std::string OpenAIKeyMask;
    bool OpenAIKeySaved = false;
    std::vector<ProviderPreset> Presets;
    // The environment variables that fix a setting over the file.
    std::vector<std::string> Overridden;
};

void to_json(Json& json, const ProviderPreset& value);
void from_json(const Json& json, ProviderPreset& value);
void to_json(Json& json, const ProviderSettings& value);
void from_json(const Json& json, ProviderSettings& value);

} // namespace kestrova
