/*
 * Reads, masks and checks the Gemini API key. loadAPIKeyFromEnv tries the secret store, then a
 * .env file parsed by apiKeyFromEnvText, then the process environment. maskAPIKey shortens a key
 * for display, and normalizeAPIKey checks typed text before it is stored.
 */
#include "settings/api_key.hpp"

#include "core/file_io.hpp"
#include "core/text.hpp"
#include "platform/environment.hpp"
#include "platform/secret_store.hpp"
#include "settings/paths.hpp"

namespace kestrova::settings {

namespace {
constexpr std::string_view kEnvKeyPrefix = "GEMINI_API_KEY=";
constexpr std::size_t kMinimumKeyBytes = 20;
constexpr std::size_t kMaskShownBytes = 4;
}

std::optional<std::string> apiKeyFromEnvText(std::string_view text)
{
    std::size_t start = 0;
    // The <= lets a last line with no newline be read; after it, end equals the size and start
    // passes it, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimWhiteSpace(text.substr(start, end - start));
        if (line.starts_with(kEnvKeyPrefix))
            return std::string(line.substr(kEnvKeyPrefix.size()));
        start = end + 1;
    }
    return std::nullopt;
}

std::string loadAPIKeyFromEnv(platform::SecretStore& store)
{
    if (auto saved = store.load())
        return std::move(*saved);
    // A matching .env line with an empty value still ends the search here, giving an empty key.
    if (const auto text = readWholeFile(resourcePath(".env"))) {
        if (auto key = apiKeyFromEnvText(*text))
            return std::move(*key);
    }
    return platform::environmentValue("GEMINI_API_KEY").value_or("");
}

std::string maskAPIKey(std::string_view key)
{
    if (key.size() <= 2 * kMaskShownBytes)
        return {};
    std::string mask(key.substr(0, kMaskShownBytes));
    // Starting at 8 adds one bullet per byte past the 8 shown: a 12-byte key gives 4 bytes, 4
    // bullets, 4 bytes.
    for (std::size_t i = 2 * kMaskShownBytes; i < key.size(); ++i)
        mask += "\u2022";
    mask += key.substr(key.size() - kMaskShownBytes);
    return mask;
}

Result<std::string> normalizeAPIKey(std::string_view typed)
{
    const std::string_view key = trimWhiteSpace(typed);
    if (key.empty())
        return fail("API key cannot be empty");
    if (key.size() < kMinimumKeyBytes)
        return fail("clé API invalide — elle doit faire au moins 20 caractères");
    // A key is one line of printable text; a line break or a null byte would
    // be cut by the key store or break the request's header.
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and up pass, so UTF-8 text is not refused here.
        if (byte < 0x20 || byte == 0x7F)
            return fail("API key cannot contain line breaks, tabs, null bytes or other control characters");
    }
    return std::string(key);
}

} // namespace kestrova::settings
