#pragma once

#include "fakes/fake_gemini.hpp"

#include <optional>

namespace kestrova::fakes {

// The prefix the fake serves the API under, as local servers do ("/v1").
inline constexpr std::string_view openAiPrefix = "/v1";

// A 200 chat completion whose first choice carries `text`, stopped for `finishReason`.
FakeReply chatReply(std::string_view text, std::string_view finishReason = "stop");

// A reply in the generateContent form (as candidateReply and loadReplies make
// them) turned into the same answer as a chat completion ("STOP" -> "stop",
// "MAX_TOKENS" -> "length"); any other reply unchanged. So one script of
// replies serves both fakes.
FakeReply asChatReply(FakeReply reply);

// A 200 models list naming these ids.
FakeReply modelsReply(const std::vector<std::string>& ids);

// A loopback HTTP stand-in for an OpenAI-compatible server. Every request is
// recorded; POST /v1/chat/completions gets the scripted replies in order (the
// last repeating); GET /v1/models gets the models reply; anything else a 404.
// With a required key, a request without "Authorization: Bearer <key>" gets a 401.
class FakeOpenAi {
public:
    explicit FakeOpenAi(std::vector<FakeReply> replies = {});
    ~FakeOpenAi();
    FakeOpenAi(const FakeOpenAi&) = delete;
    FakeOpenAi& operator=(const FakeOpenAi&) = delete;

    Status start(const std::string& host = "127.0.0.1");
    // Stops serving; cuts short any reply still waiting out its delay.
    void stop();

    int port() const { return m_port; }
    // "http://host:port/v1", the value for the base-URL setting.
    std::string baseUrl() const;

    void setReplies(std::vector<FakeReply> replies);
    void setModelsReply(FakeReply reply);
    void requireKey(std::optional<std::string> key);
    std::vector<RecordedRequest> requests() const;
    void onRequest(std::function<void(const RecordedRequest&)> observer);

private:
    FakeReply nextReply();
    bool waitFor(int ms);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::string m_host;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::vector<FakeReply> m_replies;
    std::size_t m_nextReply = 0;
    FakeReply m_modelsReply;
    std::optional<std::string> m_requiredKey;
    std::vector<RecordedRequest> m_requests;
    std::function<void(const RecordedRequest&)> m_observer;
};

} // namespace kestrova::fakes
