#pragma once

#include "core/cancellation.hpp"
#include "core/error.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::ai {

// A reply larger than this is refused: a real document is a few hundred KiB.
inline constexpr std::size_t maxReplyBytes = 16u << 20;

// One HTTP exchange with an AI service. Redirects are never followed (a key
// header would go along to whatever host the redirect names); no compressed
// encodings are asked for, so the reply cap holds on the bytes received.
struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Post;
    std::string url;
    // Whole header lines ("Name: value").
    std::vector<std::string> headers;
    std::string body;
    std::chrono::milliseconds timeout = std::chrono::seconds(120);
    // When given and cancelled, the transfer is aborted at once.
    const CancellationToken* cancellation = nullptr;
};

struct HttpResponse {
    long status = 0;
    std::string body;
    // The Retry-After header, when the service sent one.
    std::optional<std::string> retryAfter;
};

// Runs the exchange. Failures are "network error calling AI engine: Post
// \"<url>\": <cause>" before an answer arrived, "failed to read AI engine
// response: <cause>" after, and the reply-size refusal. The address is quoted
// without its query. Header lines holding a line break or a null byte are refused.
Result<HttpResponse> performHttp(const HttpRequest& request);

} // namespace kestrova::ai
