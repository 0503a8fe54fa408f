/*
 * Loads, checks and saves the AI provider configuration in a JSON file under the XDG config
 * folder, and lets environment variables override it. loadProviderSettings fills an
 * ai::ProviderConfig, keeping the default for each member the file lacks. validateProviderSettings
 * checks what the page sends before saveProviderSettings writes it. applyEnvironment goes on top
 * of either and reports which variables took effect.
 */
#include "settings/provider_settings.hpp"

#include "core/file_io.hpp"
#include "core/records.hpp"
#include "core/text.hpp"
#include "platform/environment.hpp"
#include "platform/folders.hpp"

#include <charconv>
#include <filesystem>

namespace kestrova::settings {

namespace {

// Cap on the bytes read from the settings file: 1 << 20, that is 1 MiB.
constexpr std::size_t maxSettingsBytes = 1u << 20;
// The allowed time-out range in seconds, shared by loading (which clamps) and by validation and
// the environment (which refuse values outside it).
constexpr long long shortestTimeout = 10;
constexpr long long longestTimeout = 3600;

std::optional<long long> wholeNumber(std::string_view text)
{
    text = trimWhiteSpace(text);
    long long value = 0;
    // from_chars takes no leading '+' and must consume the whole trimmed text: " 60 " passes, but
    // "60s" and "+60" give nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string stringMember(const Json& object, const char* name, std::string fallback)
{
    if (object.is_object() && object.contains(name) && object.at(name).is_string())
        return object.at(name).get<std::string>();
    return fallback;
}

} // namespace

std::string settingsFilePath()
{
    std::string base;
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (const auto configHome = platform::environmentValue("XDG_CONFIG_HOME"); configHome && configHome->starts_with('/'))
        base = *configHome;
    else if (const auto home = platform::environmentValue("HOME"); home && home->starts_with('/'))
        base = (std::filesystem::path(*home) / ".config").string();
    // Unlike userDataPath, HOME must be absolute here; with neither folder the path is empty,
    // which loading treats as no file and saving as an error.
    if (base.empty())
        return {};
    return (std::filesystem::path(base) / "Kestrova" / "settings.json").string();
}

Result<ai::ProviderConfig> loadProviderSettings(const std::string& path)
{
    ai::ProviderConfig config;
    if (path.empty())
        return config;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present and is read; a
    // path that names nothing, or cannot be examined, gives the defaults.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        return config;
    auto text = readWholeFile(path, maxSettingsBytes);
    if (!text)
        return fail(Error::wrap("cannot read the settings file " + path, text.error()));
    Json json;
    try {
        json = Json::parse(*text);
    } catch (const Json::exception& exception) {
        return fail("the settings file " + path + " is not valid JSON: " + exception.what());
    }
    if (!json.is_object())
        return fail("the settings file " + path + " does not hold a JSON object");

    // A missing or non-string provider means Gemini; an unknown id fails rather than falling back.
    const std::string provider = stringMember(json, "provider", "gemini");
    const auto known = ai::providerFromId(provider);
    if (!known)
        return fail("the settings file " + path + " names an unknown provider \"" + provider + "\"");
    config.provider = *known;
    const Json gemini = json.value("gemini", Json::object());
    const Json openai = json.value("openai", Json::object());
    config.geminiModel = stringMember(gemini, "model", config.geminiModel);
    if (isBlank(config.geminiModel))
        config.geminiModel = std::string(ai::defaultGeminiModel);
    config.baseUrl = stringMember(openai, "baseUrl", "");
    config.model = stringMember(openai, "model", "");
    // Only a JSON integer counts: 30.5 or "30" keep the default time-out, and an out-of-range one
    // is clamped, 5 to 10 and 7200 to 3600.
    if (openai.is_object() && openai.contains("timeoutSeconds") && openai.at("timeoutSeconds").is_number_integer()) {
        const auto seconds = openai.at("timeoutSeconds").get<long long>();
        config.timeout = std::chrono::seconds(std::clamp(seconds, shortestTimeout, longestTimeout));
    }
    const Json privacy = json.value("privacy", Json::object());
    // Only a JSON boolean is taken; anything else keeps the default.
    if (privacy.is_object() && privacy.contains("keepContactDetailsLocal") && privacy.at("keepContactDetailsLocal").is_boolean())
        config.keepContactDetailsLocal = privacy.at("keepContactDetailsLocal").get<bool>();
    return config;
}

Status saveProviderSettings(const std::string& path, const ai::ProviderConfig& config)
{
    if (path.empty())
        return fail("no folder for the settings file: neither XDG_CONFIG_HOME nor HOME is set");
    const auto folder = std::filesystem::path(path).parent_path().string();
    if (auto created = platform::createFolders(folder, 0700); !created)
        return fail(Error::wrap("cannot create " + folder, created.error()));
    Json json = Json::object();
    json["provider"] = std::string(ai::providerId(config.provider));
    json["gemini"] = Json { { "model", config.geminiModel } };
    json["openai"] = Json {
        { "baseUrl", config.baseUrl },
        { "model", config.model },
        { "timeoutSeconds", config.timeout.count() },
    };
    json["privacy"] = Json { { "keepContactDetailsLocal", config.keepContactDetailsLocal } };
    // The replace handler writes invalid UTF-8 as U+FFFD instead of letting dump throw; the file
    // gets mode 0600 and its folder 0700.
    if (auto written = writeWholeFile(path, json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n", 0600); !written)
        return fail(Error::wrap("cannot write the settings file " + path, written.error()));
    return {};
}

Status validateProviderSettings(const ai::ProviderConfig& config)
{
    // Surrounding white space is trimmed first, so only inner blanks and breaks are refused below.
    const std::string base(trimWhiteSpace(config.baseUrl));
    if (!base.empty() && !base.starts_with("http://") && !base.starts_with("https://"))
        return fail("the base URL must begin with http:// or https://");
    // The explicit length 5 keeps the NUL in the set; a plain literal would end at it.
    if (base.find_first_of(std::string_view(" \t\r\n\0", 5)) != std::string::npos)
        return fail("the base URL cannot contain spaces or line breaks");
    if (config.timeout.count() < shortestTimeout || config.timeout.count() > longestTimeout)
        return fail("the time-out must lie between 10 and 3600 seconds");
    return {};
}

std::vector<std::string> applyEnvironment(ai::ProviderConfig& config)
{
    std::vector<std::string> applied;
    const auto value = [](const char* name) -> std::optional<std::string> {
        auto text = platform::environmentValue(name);
        if (!text || isBlank(*text))
            return std::nullopt;
        return std::string(trimWhiteSpace(*text));
    };
    // Unset or blank variables are skipped; an unknown provider id is ignored and not reported.
    if (const auto provider = value("KESTROVA_PROVIDER")) {
        if (const auto known = ai::providerFromId(*provider)) {
            config.provider = *known;
            applied.emplace_back("KESTROVA_PROVIDER");
        }
    }
    // This comes after the provider so that the model goes to whichever provider is now chosen.
    if (const auto model = value("KESTROVA_MODEL")) {
        (config.provider == ai::Provider::Gemini ? config.geminiModel : config.model) = *model;
        applied.emplace_back("KESTROVA_MODEL");
    }
    if (const auto base = value("KESTROVA_BASE_URL")) {
        config.baseUrl = *base;
        applied.emplace_back("KESTROVA_BASE_URL");
    }
    if (const auto timeout = value("KESTROVA_TIMEOUT")) {
        // A non-number or a value outside 10 to 3600 is dropped silently, leaving the file's
        // time-out.
        if (const auto seconds = wholeNumber(*timeout); seconds && *seconds >= shortestTimeout && *seconds <= longestTimeout) {
            config.timeout = std::chrono::seconds(*seconds);
            applied.emplace_back("KESTROVA_TIMEOUT");
        }
    }
    return applied;
}

const std::vector<LocalServerPreset>& localServerPresets()
{
    // Built on the first call and returned by reference from then on.
    static const std::vector<LocalServerPreset> presets = {
        { "Ollama", "http://127.0.0.1:11434/v1" },
        { "llama.cpp", "http://127.0.0.1:8080/v1" },
        { "LM Studio", "http://127.0.0.1:1234/v1" },
    };
    return presets;
}

} // namespace kestrova::settings
