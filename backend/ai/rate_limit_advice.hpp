#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace kestrova::ai {

// What a rate-limited answer (HTTP 429) says about waiting: Google's error
// details carry a RetryInfo with the delay the service asks for, and a
// QuotaFailure naming the quotas that ran out.
struct RateLimitAdvice {
    // The wait the service asked for, rounded up to whole seconds and bounded
    // by maxAdvisedDelay; empty when the answer gave none.
    std::optional<std::chrono::seconds> retryDelay;
    // A per-day quota ran out: retrying within minutes cannot succeed.
    bool dailyQuotaExhausted = false;
};

// The longest advised wait that is honoured; a longer one is cut to it.
inline constexpr std::chrono::seconds maxAdvisedDelay { 300 };

// Reads the advice from an error body. A body that is not the expected JSON
// gives no advice (the fixed schedule then applies). Cannot fail.
RateLimitAdvice readRateLimitAdvice(std::string_view body);

} // namespace kestrova::ai
