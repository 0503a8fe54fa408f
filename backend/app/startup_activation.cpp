#include "app/app.hpp"

#include "platform/secret_store.hpp"
#include "settings/api_key.hpp"
#include "settings/provider_settings.hpp"

#include <iostream>

namespace kestrova {

// Loads the provider settings and the saved keys at start-up and builds the
// client of the chosen provider. Nothing is sent over the network; with no
// key or address the engine stays empty. A damaged settings file is reported
// and the defaults serve until the settings are saved again.
void App::activateStartupKey()
{
    std::lock_guard writer(m_keyWriteLock);
    ProviderState state;
    if (auto loaded = settings::loadProviderSettings(settings::settingsFilePath()))
        state.config = std::move(*loaded);
    else
        std::cerr << "kestrova: " << loaded.error().text << "\n";
    state.overridden = settings::applyEnvironment(state.config);
    state.geminiKey = settings::loadAPIKeyFromEnv(*m_services.secretStore);
    state.openAiKey = m_services.openAiSecretStore->load().value_or("");
    setProvider(std::move(state));
}

} // namespace kestrova
