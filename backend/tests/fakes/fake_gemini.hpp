#pragma once

#include "core/error.hpp"
#include "fakes/scripted_server.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::fakes {

// The path of the generateContent method the fake answers on.
inline constexpr std::string_view geminiMethodPath = "/v1beta/models/gemini-flash-latest:generateContent";

// A 200 whose one candidate carries `text` as its one part and stopped for
// `finishReason` ("STOP" for a finished answer, "MAX_TOKENS" for one cut by
// the output limit; empty leaves the member out).
FakeReply candidateReply(std::string_view text, std::string_view finishReason = "STOP");

// Replies from a JSON file (a list of {status, body, contentType, delayMs,
// bodyDelayMs, headers, latexFile, finishReason}) or from a folder, one reply per file in file-name
// order: a .json file holds one such object, any other file is taken as
// `latexFile`. A `body` that is not a string is sent as its JSON text;
// `latexFile` (relative to the file's folder) stands for candidateReply of
// that file's contents, with `finishReason` ("STOP" when absent).
Result<std::vector<FakeReply>> loadReplies(const std::string& path);

// A loopback HTTP stand-in for the AI service: POSTs on a model's
// generateContent path get the scripted replies; anything else gets a 404.
class FakeGemini : public ScriptedServer {
public:
    explicit FakeGemini(std::vector<FakeReply> replies = {});
    ~FakeGemini() override;

private:
    std::optional<FakeReply> fixedAnswer(const RecordedRequest& request) override;
};

} // namespace kestrova::fakes
