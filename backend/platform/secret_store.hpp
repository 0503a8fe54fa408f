#pragma once

#include "core/error.hpp"

#include <memory>
#include <optional>
#include <string>

namespace kestrova::platform {

// The per-user protected storage of one secret.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The saved secret. Nothing when none is saved, when the storage cannot
    // be reached, or when the entry exists but cannot be read.
    virtual std::optional<std::string> load() = 0;

    // Saves the secret, replacing the one saved before. The error text is the
    // storage's own.
    virtual Status save(const std::string& secret) = 0;

    // Removes the saved secret; succeeds when there is none.
    virtual Status erase() = 0;
};

// The item of the Secret Service (GNOME Keyring, KWallet, KeePassXC...) that
// holds the API key, in the default collection. `itemName` is the value of the
// item's one attribute; the program always uses the default.
std::shared_ptr<SecretStore> makeSecretServiceStore(std::string itemName = "gemini-api-key");

} // namespace kestrova::platform
