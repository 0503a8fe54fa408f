/*
 * Reads and writes the AI provider settings for the settings page and tries them against the
 * service. configFrom turns the page's form into a ProviderConfig and validates it.
 * SaveProviderSettings then writes the chosen provider's key to that provider's secret store,
 * writes the settings file, reapplies the environment overrides and installs the new state.
 * ListModels tries the unsaved form values by asking the service for its models, and
 * TestConnection turns that answer into a sentence. Each public method except TestConnection waits
 * for start-up first; TestConnection waits through ListModels.
 */
#include "app/app.hpp"

#include "ai/gemini_client.hpp"
#include "ai/openai/openai_client.hpp"
#include "core/text.hpp"
#include "platform/secret_store.hpp"
#include "settings/api_key.hpp"
#include "settings/provider_settings.hpp"

namespace kestrova {

namespace {

// The settings the page sent, as the client takes them.
Result<ai::ProviderConfig> configFrom(const ProviderSettings& sent)
{
    // An unknown provider id fails before any other field is read.
    const auto provider = ai::providerFromId(sent.Provider);
    if (!provider)
        return fail("unknown provider \"" + sent.Provider + "\"");
    ai::ProviderConfig config;
    config.provider = *provider;
    const std::string geminiModel(trimWhiteSpace(sent.GeminiModel));
    // A blank or whitespace-only Gemini model falls back to the default. The base URL and the
    // OpenAI-compatible model stay empty when blank.
    config.geminiModel = geminiModel.empty() ? std::string(ai::defaultGeminiModel) : geminiModel;
    config.baseUrl = std::string(trimWhiteSpace(sent.BaseURL));
    config.model = std::string(trimWhiteSpace(sent.Model));
    config.timeout = std::chrono::seconds(sent.TimeoutSeconds);
    config.keepContactDetailsLocal = sent.KeepContactDetailsLocal;
    // Validation sees the whole config only after every field is filled in, so it can check fields
    // against each other and against the provider.
    if (auto valid = settings::validateProviderSettings(config); !valid)
        return fail(valid.error());
    return config;
}

// A key of an OpenAI-compatible server: any one line of printable text (local
// servers accept short placeholders such as "ollama").
Result<std::string> normalizeServerKey(std::string_view typed)
{
    const std::string_view key = trimWhiteSpace(typed);
    // Only the trimmed key is checked, so leading and trailing whitespace is dropped. Any byte
    // below 0x20 or DEL inside it rejects the key, while bytes from 0x80 up pass, so UTF-8 text is
    // accepted.
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return fail("API key cannot contain line breaks, tabs, null bytes or other control characters");
    }
    return std::string(key);
}

} // namespace

ProviderSettings App::GetProviderSettings()
{
    waitForStartup();
    const auto state = providerState();
    ProviderSettings shown;
    shown.Provider = std::string(ai::providerId(state.config.provider));
    shown.GeminiModel = state.config.geminiModel;
    shown.BaseURL = state.config.baseUrl;
    shown.Model = state.config.model;
    shown.TimeoutSeconds = state.config.timeout.count();
    shown.KeepContactDetailsLocal = state.config.keepContactDetailsLocal;
    // The page gets only masks of the keys, never the keys themselves.
    shown.GeminiKeyMask = settings::maskAPIKey(state.geminiKey);
    shown.OpenAIKeyMask = settings::maskAPIKey(state.openAiKey);
    // Only the OpenAI-compatible side reports a separate saved flag; for Gemini the page has only
    // the mask.
    shown.OpenAIKeySaved = !state.openAiKey.empty();
    for (const auto& preset : settings::localServerPresets())
        shown.Presets.push_back({ preset.name, preset.baseUrl });
    shown.Overridden = state.overridden;
    return shown;
}

Status App::SaveProviderSettings(const ProviderSettings& sent)
{
    waitForStartup();
    auto config = configFrom(sent);
    if (!config)
        return fail(config.error());
    // Only the chosen provider's key is cleared or replaced; the other provider's key in the state
    // is left as it was.
    const bool openAi = config->provider == ai::Provider::OpenAiCompatible;

    // The lock is held from reading the state until setProvider, so two saves, or a save and
    // SaveAPIKey, cannot interleave and lose one of the keys.
    std::lock_guard writer(m_keyWriteLock);
    auto state = providerState();
    platform::SecretStore& store = openAi ? *m_services.openAiSecretStore : *m_services.secretStore;
    std::string& key = openAi ? state.openAiKey : state.geminiKey;
    // Clearing wins over a key typed in the same request.
    if (sent.ClearAPIKey) {
        if (auto erased = store.erase(); !erased)
            return fail(Error::wrap("failed to remove API key", erased.error()));
        key.clear();
    } else if (!isBlank(sent.APIKey)) {
        auto typed = openAi ? normalizeServerKey(sent.APIKey) : settings::normalizeAPIKey(sent.APIKey);
        if (!typed)
            return fail(typed.error());
        // The secret store is written before the settings file. If the file write below then
        // fails, the store holds the new key while the running state keeps the old one, because
        // setProvider is never reached.
        if (auto saved = store.save(*typed); !saved)
            return fail(Error::wrap("failed to save API key", saved.error()));
        key = std::move(*typed);
    }
    if (auto saved = settings::saveProviderSettings(settings::settingsFilePath(), *config); !saved)
        return fail(saved.error());

    // The environment keeps winning over what was saved.
    state.config = std::move(*config);
    // applyEnvironment runs on every save, so a value set in the environment still overrides the
    // one just saved. Its answer tells the page which fields are overridden.
    state.overridden = settings::applyEnvironment(state.config);
    setProvider(std::move(state));
    return {};
}

Result<std::vector<std::string>> App::ListModels(const ProviderSettings& sent)
{
    waitForStartup();
    auto config = configFrom(sent);
    if (!config)
        return fail(config.error());
    // The saved state is read only to supply a key when the form has none. The form's provider,
    // address and model are used as typed.
    const auto state = providerState();
    // The form's values are tried before they are saved; without a typed key
    // the saved one serves.
    if (config->provider == ai::Provider::OpenAiCompatible) {
        if (config->baseUrl.empty())
            return fail("AI engine address missing — set the base URL in the Settings tab");
        // A typed key is only trimmed here, without the control-character check that saving
        // applies.
        const std::string key = isBlank(sent.APIKey) ? state.openAiKey : std::string(trimWhiteSpace(sent.APIKey));
        // Listing models uses a fixed 30-second timeout, whatever timeout the form holds.
        return ai::OpenAiClient(key, { .baseUrl = config->baseUrl, .model = config->model, .timeout = std::chrono::seconds(30), .pause = {} })
            .ListModels();
    }
    const std::string key = isBlank(sent.APIKey) ? state.geminiKey : std::string(trimWhiteSpace(sent.APIKey));
    return ai::GeminiClient(key, { .serviceUrl = {}, .model = config->geminiModel, .timeout = std::chrono::seconds(30), .pause = {} })
        .ListModels();
}

Result<std::string> App::TestConnection(const ProviderSettings& sent)
{
    auto models = ListModels(sent);
    if (!models)
        return fail(models.error());
    const auto count = models->size();
    // For example, 1 model gives "Connection works: 1 model available", and 3 give "Connection
    // works: 3 models available".
    return "Connection works: " + std::to_string(count) + (count == 1 ? " model" : " models") + " available";
}

} // namespace kestrova
