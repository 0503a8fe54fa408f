/*
 * Keeps one secret in the Secret Service through libsecret's synchronous calls. A store finds its
 * entry by a single "item" attribute holding the name it was made with, so load, save and erase
 * all address the same entry. Each store's mutex lets only one of those calls run at a time. A
 * libsecret error makes load give nothing, and makes save and erase fail with libsecret's message.
 */
#include "platform/secret_store.hpp"

#include <libsecret/secret.h>
#include <mutex>

namespace kestrova::platform {

namespace {

const SecretSchema* apiKeySchema()
{
    // Static, so every call hands libsecret the same schema; the entry with a null name ends the
    // attribute list.
    static const SecretSchema schema = {
        "io.kestrova.Kestrova.ApiKey",
        SECRET_SCHEMA_NONE,
        {
            { "item", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// Takes ownership of the error and frees it; a missing or empty message gives the fallback text.
std::string takeMessage(GError* error, const char* fallback)
{
    std::string text = error && error->message && *error->message ? error->message : fallback;
    if (error)
        g_error_free(error);
    return text;
}

class SecretServiceStore final : public SecretStore {
public:
    explicit SecretServiceStore(std::string itemName)
        : m_itemName(std::move(itemName))
    {
    }

    std::optional<std::string> load() override
    {
        std::lock_guard lock(m_lock);
        GError* error = nullptr;
        gchar* value = secret_password_lookup_sync(apiKeySchema(), nullptr, &error,
            "item", m_itemName.c_str(), nullptr);
        // A failed lookup counts as no secret, and any value that came back with the error is
        // freed.
        if (error) {
            g_error_free(error);
            if (value)
                secret_password_free(value);
            return std::nullopt;
        }
        if (!value)
            return std::nullopt;
        std::string secret(value);
        secret_password_free(value);
        return secret;
    }

    Status save(const std::string& secret) override
    {
        std::lock_guard lock(m_lock);
        GError* error = nullptr;
        const gboolean stored = secret_password_store_sync(apiKeySchema(), SECRET_COLLECTION_DEFAULT,
            "Kestrova API key", secret.c_str(), nullptr, &error,
            "item", m_itemName.c_str(), nullptr);
        // An error without a message, or a false result with no error set, still fails, with the
        // fallback text.
        if (!stored || error)
            return fail(takeMessage(error, "the Secret Service did not store the item"));
        return {};
    }

    Status erase() override
    {
        std::lock_guard lock(m_lock);
        GError* error = nullptr;
        // The call's result is ignored and only a reported error fails, which is how erasing with
        // nothing saved succeeds.
        secret_password_clear_sync(apiKeySchema(), nullptr, &error, "item", m_itemName.c_str(), nullptr);
        if (error)
            return fail(takeMessage(error, "the Secret Service did not remove the item"));
        return {};
    }

private:
    // libsecret's synchronous calls each run a private main loop; one at a
    // time per store keeps a save and a load from interleaving.
    std::mutex m_lock;
    std::string m_itemName;
};

} // namespace

std::shared_ptr<SecretStore> makeSecretServiceStore(std::string itemName)
{
    return std::make_shared<SecretServiceStore>(std::move(itemName));
}

} // namespace kestrova::platform
