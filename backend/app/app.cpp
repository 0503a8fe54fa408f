/*
 * Life-cycle hooks and the locked accessors of App's shared state. startup stores the shell
 * context, activates the startup key, then sets m_started and wakes every thread blocked in
 * waitForStartup. engine and setEngine touch only the chosen provider's key together with the
 * client, while setProvider swaps the settings, both keys and a freshly built client at once.
 */
#include "app/app.hpp"

#include "ai/ai_client.hpp"
#include "platform/shell_context.hpp"

namespace kestrova {

void App::startup(std::shared_ptr<platform::ShellContext> context)
{
    {
        std::lock_guard lock(m_lock);
        m_ctx = std::move(context);
    }
    // This runs without m_lock held, and m_started is set only after it returns, so waitForStartup
    // ends only once activation is done.
    activateStartupKey();
    {
        std::lock_guard lock(m_lock);
        m_started = true;
    }
    // A notification sent before anyone waits is harmless, because waitForStartup's predicate
    // reads m_started.
    m_changed.notify_all();
}

void App::shutdown(std::shared_ptr<platform::ShellContext>)
{
}

App::Engine App::engine() const
{
    std::lock_guard lock(m_lock);
    const bool openAi = m_provider.config.provider == ai::Provider::OpenAiCompatible;
    return { openAi ? m_provider.openAiKey : m_provider.geminiKey, m_client };
}

void App::setEngine(Engine engine)
{
    std::lock_guard lock(m_lock);
    const bool openAi = m_provider.config.provider == ai::Provider::OpenAiCompatible;
    (openAi ? m_provider.openAiKey : m_provider.geminiKey) = std::move(engine.apiKey);
    m_client = std::move(engine.client);
}

App::ProviderState App::providerState() const
{
    std::lock_guard lock(m_lock);
    return m_provider;
}

void App::setProvider(ProviderState state)
{
    const bool openAi = state.config.provider == ai::Provider::OpenAiCompatible;
    // The client is built before m_lock is taken, so construction never runs under the lock. A
    // null client results when the new settings are not configured.
    auto client = ai::makeAiClient(state.config, openAi ? state.openAiKey : state.geminiKey);
    std::lock_guard lock(m_lock);
    m_provider = std::move(state);
    m_client = std::move(client);
}

std::shared_ptr<platform::ShellContext> App::context() const
{
    std::lock_guard lock(m_lock);
    return m_ctx;
}

void App::waitForStartup() const
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_started; });
}

} // namespace kestrova
