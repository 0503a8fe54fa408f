/*
 * Builds App: the default constructor delegates with empty Services, and each empty secret store
 * or folder opener is replaced by the system's own.
 */
#include "app/app.hpp"

#include "platform/folder_opener.hpp"
#include "platform/secret_store.hpp"

namespace kestrova {

App::App()
    : App(Services {})
{
}

App::App(Services services)
    : m_services(std::move(services))
{
    if (!m_services.secretStore)
        m_services.secretStore = platform::makeSecretServiceStore();
    // A separately named store keeps the OpenAI-compatible key apart from Gemini's.
    if (!m_services.openAiSecretStore)
        m_services.openAiSecretStore = platform::makeSecretServiceStore("openai-api-key");
    if (!m_services.folderOpener)
        m_services.folderOpener = platform::systemFolderOpener();
}

} // namespace kestrova
