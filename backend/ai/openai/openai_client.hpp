#pragma once

#include "ai/ai_client.hpp"
#include "ai/http_exchange.hpp"
#include "core/error.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ai {

// Client of a server that speaks the OpenAI-compatible chat API: hosted
// services, or a local Ollama, llama.cpp server, LM Studio or vLLM.
// Read-only after construction; several calls may run on it at once.
class OpenAiClient : public AiClient {
public:
    // Pauses the calling thread between rate-limited attempts. Tests inject a
    // recorder; the product waits the real time.
    using Pause = std::function<void(std::chrono::seconds)>;

    struct Options {
        // The address the API's paths are appended to, e.g.
        // "http://127.0.0.1:11434/v1". A trailing "/" is ignored.
        std::string baseUrl;
        std::string model;
        // Bound on each whole exchange; local models can be slow.
        std::chrono::milliseconds timeout = std::chrono::seconds(300);
        // Empty means a real wait, which a cancellation ends early.
        Pause pause;
    };

    // An empty key sends no Authorization header (local servers need none).
    OpenAiClient(std::string apiKey, Options options);

    // POST {base}/chat/completions with the prompt as the one user message,
    // up to five attempts under rate limits. A reply cut by the output limit
    // ("length") comes back with the finish reason "MAX_TOKENS".
    Result<ModelReply> Complete(std::string_view prompt, const CallControl& control) const override;
    using AiClient::Complete;

    // GET {base}/models: the ids of the models the server offers.
    Result<std::vector<std::string>> ListModels() const;

    const std::string& baseUrl() const { return m_baseUrl; }
    const std::string& model() const { return m_model; }

private:
    // Runs the exchange again while the server answers 429, pausing as its
    // Retry-After asks (else 45 s, 55 s, …); gives the first other answer.
    Result<HttpResponse> exchangeWithRetries(HttpRequest request, const CallControl& control = {}) const;
    // The text for an answer other than 200; `forModels` for the models list.
    std::string statusText(const HttpResponse& response, bool forModels) const;
    // The key, wherever an outside description quotes it, becomes "***".
    std::string masked(std::string text) const;

    std::string m_apiKey;
    std::string m_baseUrl;
    std::string m_model;
    std::chrono::milliseconds m_timeout;
    Pause m_pause;
};

// The seconds a Retry-After value asks for: a whole number of seconds, at
// most ten minutes. Nothing for an HTTP date, a negative or unreadable value.
std::optional<std::chrono::seconds> retryAfterSeconds(std::string_view value);

} // namespace kestrova::ai
