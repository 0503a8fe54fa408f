#include "app/app.hpp"

#include "ai/gemini_client.hpp"
#include "latex/discovery/pdflatex_discovery.hpp"
#include "latex/sandbox.hpp"
#include "platform/secret_store.hpp"
#include "settings/api_key.hpp"

namespace kestrova {

Status App::SaveAPIKey(const std::string& typed)
{
    auto key = settings::normalizeAPIKey(typed);
    if (!key)
        return fail(key.error());

    std::lock_guard writer(m_keyWriteLock);
    if (auto saved = m_services.secretStore->save(*key); !saved)
        return fail(Error::wrap("failed to save API key", saved.error()));
    // The key is not tried against the service; a wrong one shows at the
    // first generation.
    auto state = providerState();
    state.geminiKey = std::move(*key);
    setProvider(std::move(state));
    return {};
}

std::string App::GetAPIKey()
{
    waitForStartup();
    return providerState().geminiKey;
}

AppStatus App::GetStatus()
{
    // The page asks as soon as it is mounted; answering after the start-up
    // activation means its first badge already shows the loaded key.
    waitForStartup();
    const Engine active = engine();
    AppStatus status;
    // Ready when the chosen provider is configured: a key for Gemini, a base
    // URL for an OpenAI-compatible server (a local one needs no key).
    status.APIReady = active.client != nullptr;
    status.LatexReady = findPdfLatex().has_value();
    status.APIKeyMask = settings::maskAPIKey(active.apiKey);
    status.SandboxNote = latex::sandboxStatusNote();
    return status;
}

bool App::CheckLatex()
{
    return findPdfLatex().has_value();
}

Result<std::string> App::findPdfLatex() const
{
    if (m_services.discovery)
        return latex::FindPdfLatex(*m_services.discovery);
    return latex::FindPdfLatex();
}

} // namespace kestrova
