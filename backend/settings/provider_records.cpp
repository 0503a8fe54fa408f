/*
 * Converts the provider settings records to and from JSON for the page. Outgoing records carry
 * every field with the key blanked; incoming ones fill only the fields the page may set.
 */
#include "settings/provider_records.hpp"

namespace kestrova {

namespace {

template<typename T>
void read(const Json& json, const char* name, T& field)
{
    // An absent or null member leaves the field as it was, so defaults survive; a member of the
    // wrong type makes get throw.
    if (json.is_object() && json.contains(name) && !json.at(name).is_null())
        field = json.at(name).get<T>();
}

} // namespace

void to_json(Json& json, const ProviderPreset& value)
{
    json = Json { { "name", value.Name }, { "baseUrl", value.BaseURL } };
}

void from_json(const Json& json, ProviderPreset& value)
{
    read(json, "name", value.Name);
    read(json, "baseUrl", value.BaseURL);
}

void to_json(Json& json, const ProviderSettings& value)
{
    // apiKey always goes out empty and clearApiKey false, so a saved key never reaches the page.
    json = Json {
        { "provider", value.Provider },
        { "geminiModel", value.GeminiModel },
        { "baseUrl", value.BaseURL },
        { "model", value.Model },
        { "timeoutSeconds", value.TimeoutSeconds },
        { "apiKey", "" },
        { "clearApiKey", false },
        { "keepContactDetailsLocal", value.KeepContactDetailsLocal },
        { "geminiKeyMask", value.GeminiKeyMask },
        { "openAiKeyMask", value.OpenAIKeyMask },
        { "openAiKeySaved", value.OpenAIKeySaved },
        { "presets", value.Presets },
        { "overridden", value.Overridden },
    };
}

void from_json(const Json& json, ProviderSettings& value)
{
    if (!json.is_object())
        throw std::invalid_argument("the provider settings must be a JSON object");
    // Masks, presets and overridden names are not read back: they only flow to the page.
    read(json, "provider", value.Provider);
    read(json, "geminiModel", value.GeminiModel);
    read(json, "baseUrl", value.BaseURL);
    read(json, "model", value.Model);
    read(json, "timeoutSeconds", value.TimeoutSeconds);
    read(json, "apiKey", value.APIKey);
    read(json, "clearApiKey", value.ClearAPIKey);
    read(json, "keepContactDetailsLocal", value.KeepContactDetailsLocal);
}

} // namespace kestrova
