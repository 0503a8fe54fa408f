#pragma once

#include "fakes/fake_gemini.hpp"

#include <mutex>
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
class FakeOpenAi : public ScriptedServer {
public:
    explicit FakeOpenAi(std::vector<FakeReply> replies = {});
    ~FakeOpenAi() override;

    // "http://host:port/v1", the value for the base-URL setting.
    std::string baseUrl() const;

    void setModelsReply(FakeReply reply);
    void requireKey(std::optional<std::string> key);

private:
    std::optional<FakeReply> fixedAnswer(const RecordedRequest& request) override;

    mutable std::mutex m_settingsMutex;
    FakeReply m_modelsReply;
    std::optional<std::string> m_requiredKey;
};

} // namespace kestrova::fakes
