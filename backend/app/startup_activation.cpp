#include "app/app.hpp"

#include "ai/gemini_client.hpp"
#include "platform/secret_store.hpp"
#include "settings/api_key.hpp"

namespace kestrova {

// Loads the saved key at start-up and builds the client from it. Nothing is
// sent over the network; a key found nowhere leaves the engine empty.
void App::activateStartupKey()
{
    std::lock_guard writer(m_keyWriteLock);
    std::string key = settings::loadAPIKeyFromEnv(*m_services.secretStore);
    std::shared_ptr<const ai::GeminiClient> client;
    if (!key.empty())
        client = std::make_shared<const ai::GeminiClient>(key);
    setEngine({ std::move(key), std::move(client) });
}

} // namespace kestrova
