#include "app/app.hpp"

#include "platform/shell_context.hpp"

namespace kestrova {

void App::startup(std::shared_ptr<platform::ShellContext> context)
{
    {
        std::lock_guard lock(m_lock);
        m_ctx = std::move(context);
    }
    activateStartupKey();
    {
        std::lock_guard lock(m_lock);
        m_started = true;
    }
    m_changed.notify_all();
}

void App::shutdown(std::shared_ptr<platform::ShellContext>)
{
}

App::Engine App::engine() const
{
    std::lock_guard lock(m_lock);
    return { m_apiKey, m_gemini };
}

void App::setEngine(Engine engine)
{
    std::lock_guard lock(m_lock);
    m_apiKey = std::move(engine.apiKey);
    m_gemini = std::move(engine.gemini);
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
