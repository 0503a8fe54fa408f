#pragma once

#include "core/error.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {
class SecretStore;
}

namespace kestrova::settings {

// The key a .env text gives: the rest of the first line that, trimmed of white
// space, begins with "GEMINI_API_KEY=" (possibly empty). Nothing when no line
// matches. The value is neither unquoted nor trimmed again.
std::optional<std::string> apiKeyFromEnvText(std::string_view text);

// The key sources in order: the key saved in the protected storage, the .env
// file found by resourcePath, the environment variable GEMINI_API_KEY.
// Empty when none gives a key.
std::string loadAPIKeyFromEnv(platform::SecretStore& store);

// First 4 bytes, one "•" for each byte beyond 8, last 4 bytes; empty for a key
// of 8 bytes or fewer.
std::string maskAPIKey(std::string_view key);

// The key as it is stored: the typed text trimmed of white space, at least 20
// bytes long.
Result<std::string> normalizeAPIKey(std::string_view typed);

} // namespace kestrova::settings
