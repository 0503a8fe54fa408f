#pragma once

#include "ai/provider.hpp"
#include "core/error.hpp"

#include <string>
#include <vector>

namespace kestrova::settings {

// "$XDG_CONFIG_HOME/Kestrova/settings.json", else "$HOME/.config/Kestrova/
// settings.json"; empty when neither variable gives an absolute folder.
std::string settingsFilePath();

// The provider settings the file holds. A missing file gives the defaults
// (Gemini, as before there were settings); an unreadable or malformed one
// fails with a text naming the file. Unknown members are ignored.
Result<ai::ProviderConfig> loadProviderSettings(const std::string& path);

// Writes the settings atomically (a crash leaves the old file whole), creating
// the folder; the file is readable by the user only.
Status saveProviderSettings(const std::string& path, const ai::ProviderConfig& config);

// Checks what the page sends before it is saved: a known provider, an
// http(s) base URL when one is given, a time-out of 10 s to 1 h.
Status validateProviderSettings(const ai::ProviderConfig& config);

// The environment's settings, which win over the file: KESTROVA_PROVIDER
// ("gemini" or "openai"), KESTROVA_MODEL (the chosen provider's model),
// KESTROVA_BASE_URL, KESTROVA_TIMEOUT (seconds). Gives the names that applied.
std::vector<std::string> applyEnvironment(ai::ProviderConfig& config);

// The base URLs of the usual local servers, offered as presets.
struct LocalServerPreset {
    std::string name;
    std::string baseUrl;
};
const std::vector<LocalServerPreset>& localServerPresets();

} // namespace kestrova::settings
