/*
 * Pulls waiting advice out of a rate-limited error body. The JSON is parsed without exceptions and
 * its error.details array is walked: RetryInfo entries give a delay through parseDuration, and
 * QuotaFailure entries can flag a daily quota. Any shape mismatch at any level leaves the advice
 * at its defaults, which is why readRateLimitAdvice cannot fail.
 */
#include "ai/rate_limit_advice.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <string>

namespace kestrova::ai {

namespace {

using Json = nlohmann::json;

// A protobuf Duration in JSON: decimal seconds followed by "s" ("17s", "0.5s").
std::optional<std::chrono::seconds> parseDuration(const std::string& text)
{
    // At least one character must come before the trailing "s", so "s" alone or an empty text
    // gives nothing.
    if (text.size() < 2 || text.back() != 's')
        return std::nullopt;
    double seconds = 0;
    const char* end = text.data() + text.size() - 1;
    // end points at the "s", so from_chars reads only the number and must consume all of it:
    // "1.5xs" stops early and is refused.
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    if (error != std::errc {} || stop != end || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    // The cap is checked on the double before any conversion, so "1e300s" becomes maxAdvisedDelay
    // instead of overflowing long long. Below the cap the value is rounded up: "17.2s" gives 18 s,
    // and "0.5s" gives 1 s.
    if (seconds >= static_cast<double>(maxAdvisedDelay.count()))
        return maxAdvisedDelay;
    // At least one second, so an advised "0s" still spaces the attempts.
    return std::chrono::seconds(std::max<long long>(1, static_cast<long long>(std::ceil(seconds))));
}

bool namesADailyQuota(const std::string& quotaId)
{
    // Matching is by substring, so a quota id with "PerDay" anywhere in it counts as daily.
    return quotaId.find("PerDay") != std::string::npos;
}

std::string stringMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    // A missing or non-string member reads as empty, which matches neither a type suffix nor
    // "PerDay".
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

RateLimitAdvice readRateLimitAdvice(std::string_view body)
{
    RateLimitAdvice advice;
    // With exceptions off, invalid JSON yields a discarded value, which is not an object, so the
    // next check returns empty advice.
    const Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object())
        return advice;
    const auto error = json.find("error");
    if (error == json.end() || !error->is_object())
        return advice;
    const auto details = error->find("details");
    if (details == error->end() || !details->is_array())
        return advice;
    for (const Json& detail : *details) {
        if (!detail.is_object())
            continue;
        const std::string type = stringMember(detail, "@type");
        // Types are matched by suffix, so any prefix before the type name is accepted. When
        // several RetryInfo entries parse, the last one wins, and an unparsable delay keeps the
        // earlier one.
        if (type.ends_with("google.rpc.RetryInfo")) {
            if (const auto delay = parseDuration(stringMember(detail, "retryDelay")))
                advice.retryDelay = delay;
        } else if (type.ends_with("google.rpc.QuotaFailure")) {
            const auto violations = detail.find("violations");
            if (violations == detail.end() || !violations->is_array())
                continue;
            // A single daily violation sets the flag, and later entries never clear it.
            for (const Json& violation : *violations)
                if (violation.is_object() && namesADailyQuota(stringMember(violation, "quotaId")))
                    advice.dailyQuotaExhausted = true;
        }
    }
    return advice;
}

} // namespace kestrova::ai
