#pragma once

#include "ai/ai_client.hpp"
#include "core/error.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ai {

struct RateLimitAdvice;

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
        // The model whose generateContent method is called; empty means
        // "gemini-flash-latest".
        std::string model;
        // Bound on each whole exchange.
        std::chrono::milliseconds timeout = std::chrono::seconds(120);
        // Empty means a real wait, cut short when the call is cancelled.
        Pause pause;
    };

    explicit GeminiClient(std::string apiKey);
    GeminiClient(std::string apiKey, Options options);

    // Sends the prompt (up to five attempts under rate limits, waiting as long
    // as the service advises, else 45, 55, 65… s; a spent daily quota stops at
    // once) and returns the LaTeX document cut out of the reply.
    Result<std::string> GenerateLatex(std::string_view prompt, const CallControl& control = {}) const;

    // The same attempts, giving the reply whole with its finish reason.
    using AiClient::Complete;
    Result<ModelReply> Complete(std::string_view prompt, const CallControl& control) const override;

    // The models the key may call generateContent on (GET /v1beta/models),
    // without the "models/" prefix.
    Result<std::vector<std::string>> ListModels() const;

    // One exchange with the service: the text of the first part of the first candidate.
    Result<std::string> doRequest(const std::string& url, const std::string& body) const;

    const std::string& apiKey() const { return m_apiKey; }
    const std::string& baseURL() const { return m_baseURL; }
    const std::string& model() const { return m_model; }

private:
    // One exchange: the first part's text and the first candidate's finish
    // reason. A rate-limited answer fills `advice` when it is given.
    Result<ModelReply> exchange(const std::string& url, const std::string& body,
        const CancellationToken* cancellation = nullptr, RateLimitAdvice* advice = nullptr) const;

    std::string m_apiKey;
    std::string m_model;
    std::string m_baseURL;
    std::string m_serviceHost;
    std::chrono::milliseconds m_timeout;
    Pause m_pause;
};

// Cuts the LaTeX document out of a model reply. Cannot fail.
std::string extractLatexBlock(std::string_view reply);

} // namespace kestrova::ai
