#pragma once

#include "ai/ai_client.hpp"
#include "core/error.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace kestrova::ai {

// Client of the hosted model's generateContent method, built from one API key.
// Read-only after construction; several calls may run on it at once.
class GeminiClient : public AiClient {
public:
    // Pauses the calling thread between rate-limited attempts. Tests inject a
    // recorder; the product waits the real time.
    using Pause = std::function<void(std::chrono::seconds)>;

    struct Options {
        // Scheme, host and port of the service; empty means the setting
        // KESTROVA_GEMINI_URL, or Google's address when that is unset.
        std::string serviceUrl;
        // Bound on each whole exchange.
        std::chrono::milliseconds timeout = std::chrono::seconds(120);
        // Empty means a real wait, cut short when the call is cancelled.
        Pause pause;
    };

    explicit GeminiClient(std::string apiKey);
    GeminiClient(std::string apiKey, Options options);

    // Sends the prompt (up to five attempts under rate limits) and returns the
    // LaTeX document cut out of the reply.
    Result<std::string> GenerateLatex(std::string_view prompt, const CallControl& control = {}) const;

    // The same attempts, giving the reply whole with its finish reason.
    using AiClient::Complete;
    Result<ModelReply> Complete(std::string_view prompt, const CallControl& control) const override;

    // One exchange with the service: the text of the first part of the first candidate.
    Result<std::string> doRequest(const std::string& url, const std::string& body) const;

    const std::string& apiKey() const { return m_apiKey; }
    const std::string& baseURL() const { return m_baseURL; }

private:
    // One exchange: the first part's text and the first candidate's finish reason.
    Result<ModelReply> exchange(const std::string& url, const std::string& body,
        const CancellationToken* cancellation = nullptr) const;
    // Waits out one rate-limit pause; false when the call was cancelled meanwhile.
    bool pauseBeforeRetry(std::chrono::seconds delay, const CallControl& control) const;

    std::string m_apiKey;
    std::string m_baseURL;
    std::chrono::milliseconds m_timeout;
    Pause m_pause;
};

// Cuts the LaTeX document out of a model reply. Cannot fail.
std::string extractLatexBlock(std::string_view reply);

} // namespace kestrova::ai
