#pragma once

#include "core/error.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ai {

// The members of a generateContent answer that the client reads. Members the
// service adds beyond these are ignored.
struct GeminiPart {
    std::string text;
};

struct GeminiContent {
    std::vector<GeminiPart> parts;
};

struct GeminiCandidate {
    GeminiContent content;
    // Why the model stopped ("STOP", "MAX_TOKENS", …); passed on with the reply.
    std::string finishReason;
};

struct GeminiError {
    long long code = 0;
    std::string message;
    std::string status;
};

struct GeminiResponse {
    std::vector<GeminiCandidate> candidates;
    std::optional<GeminiError> error;
};

// Decodes an answer body. An absent or null member leaves its field empty; a
// member of another JSON type than the one above, or a body that is not JSON,
// fails with a text saying where.
Result<GeminiResponse> decodeGeminiResponse(std::string_view body);

// The request body for one prompt: {"contents":[{"parts":[{"text":prompt}]}]},
// compact, with each byte that is not valid UTF-8 written as U+FFFD.
Result<std::string> encodeGeminiRequest(std::string_view prompt);

} // namespace kestrova::ai
