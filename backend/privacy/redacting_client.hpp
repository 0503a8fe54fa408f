#pragma once

#include "ai/ai_client.hpp"
#include "privacy/redaction.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrova::privacy {

// Keeps the contact details on this computer: every prompt leaves with the
// details replaced by placeholders (and a rule asking the model to keep them),
// every reply comes back with the details put in again, LaTeX-escaped, before
// anything else sees it. Generation, repair and refinement share one mapping.
class RedactingClient : public ai::AiClient {
public:
    RedactingClient(std::shared_ptr<const ai::AiClient> inner, std::shared_ptr<const Redaction> redaction);

    Result<ai::ModelReply> Complete(std::string_view prompt, const ai::CallControl& control) const override;
    using ai::AiClient::Complete;

    // The prompt as it leaves this computer.
    std::string outgoing(std::string_view prompt) const;

    // What went wrong with the placeholders of the latest reply.
    std::vector<std::string> warnings() const;

private:
    std::shared_ptr<const ai::AiClient> m_inner;
    std::shared_ptr<const Redaction> m_redaction;
    mutable std::mutex m_lock;
    mutable std::vector<std::string> m_warnings;
};

} // namespace kestrova::privacy
