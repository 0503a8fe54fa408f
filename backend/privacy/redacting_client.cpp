/*
 * Wraps another AI client so that prompts are redacted on the way out and replies restored on the
 * way back. The restore warnings of the latest redacted reply are kept behind a mutex for
 * warnings() to read.
 */
#include "privacy/redacting_client.hpp"

namespace kestrova::privacy {

RedactingClient::RedactingClient(std::shared_ptr<const ai::AiClient> inner, std::shared_ptr<const Redaction> redaction)
    : m_inner(std::move(inner))
    , m_redaction(std::move(redaction))
{
}

std::string RedactingClient::outgoing(std::string_view prompt) const
{
    // With nothing to hide, the prompt goes out unchanged and without the placeholder rule.
    if (m_redaction->empty())
        return std::string(prompt);
    return m_redaction->redact(prompt) + "\n\n" + std::string(Redaction::promptRule());
}

Result<ai::ModelReply> RedactingClient::Complete(std::string_view prompt, const ai::CallControl& control) const
{
    auto reply = m_inner->Complete(outgoing(prompt), control);
    if (!reply)
        return fail(reply.error());
    // An empty redaction leaves the previous warnings in place.
    if (m_redaction->empty())
        return reply;
    Restored restored = m_redaction->restore(reply->text);
    {
        std::lock_guard lock(m_lock);
        m_warnings = std::move(restored.warnings);
    }
    return ai::ModelReply { std::move(restored.text), std::move(reply->finishReason) };
}

std::vector<std::string> RedactingClient::warnings() const
{
    std::lock_guard lock(m_lock);
    return m_warnings;
}

} // namespace kestrova::privacy
