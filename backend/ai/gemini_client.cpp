/*
 * Calls the hosted model's generateContent and model-list methods through performHttp. The API key
 * travels only in the x-goog-api-key header and is masked in failure texts. Complete encodes the
 * JSON body once and then loops over up to maxAttempts exchanges. A 429 answer fills a
 * RateLimitAdvice, which decides whether to stop on a spent daily quota or to pause through
 * waitBeforeRetry and try again. GenerateLatex cuts the reply of Complete down with
 * extractLatexBlock, while doRequest offers one bare exchange. The constructor resolves the model
 * name and both addresses once, so later calls only read members.
 */
#include "ai/gemini_client.hpp"

#include "platform/environment.hpp"

#include "ai/gemini_response.hpp"
#include "ai/rate_limit_advice.hpp"
#include "ai/retry_pause.hpp"
#include "ai/http_exchange.hpp"
#include "core/records.hpp"
#include "core/text.hpp"


#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrova::ai {

namespace {

constexpr std::string_view defaultServiceUrl = "https://generativelanguage.googleapis.com";
constexpr std::string_view defaultModel = "gemini-flash-latest";
constexpr int maxAttempts = 5;
// Error bodies quoted in messages keep their beginning up to this length.
constexpr std::size_t maxQuotedBodyBytes = 2000;

// A model name is one path segment: letters, digits, ".", "-" and "_".
bool isModelName(std::string_view model)
{
    if (model.empty())
        return false;
    // Refusing every other character, such as "/", "?" or ":", keeps the name from changing the
    // method path built around it; for example "a/b" fails here before any request is sent.
    for (const char c : model) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '-' || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

std::string serviceHost(const std::string& configured)
{
    std::string host = configured;
    if (host.empty()) {
        const auto setting = platform::environmentValue("KESTROVA_GEMINI_URL");
        host = setting && !setting->empty() ? *setting : std::string(defaultServiceUrl);
    }
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

std::string methodAddress(const std::string& configured, const std::string& model)
{
    std::string host = configured;
    if (host.empty()) {
        const auto setting = platform::environmentValue("KESTROVA_GEMINI_URL");
        host = setting && !setting->empty() ? *setting : std::string(defaultServiceUrl);
    }
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host + "/v1beta/models/" + model + ":generateContent";
}

// Matches by substring on the failure text. exchange reports a 429 as "429 RESOURCE_EXHAUSTED",
// and any other failure text that quotes either word is treated as retryable as well.
bool isRetryable(const std::string& text)
{
    return text.find("429") != std::string::npos || text.find("RESOURCE_EXHAUSTED") != std::string::npos;
}

} // namespace

GeminiClient::GeminiClient(std::string apiKey)
    : GeminiClient(std::move(apiKey), Options {})
{
}

// m_model is declared before m_baseURL, so it is initialised first, and methodAddress sees the
// defaulted name rather than the empty option.
GeminiClient::GeminiClient(std::string apiKey, Options options)
    : m_apiKey(std::move(apiKey))
    , m_model(options.model.empty() ? std::string(defaultModel) : std::move(options.model))
    , m_baseURL(methodAddress(options.serviceUrl, m_model))
    , m_serviceHost(serviceHost(options.serviceUrl))
    , m_timeout(options.timeout)
    , m_pause(std::move(options.pause))
{
}

// Fails with the error of Complete unchanged. On success only the cut-out document is returned,
// and the finish reason is dropped.
Result<std::string> GeminiClient::GenerateLatex(std::string_view prompt, const CallControl& control) const
{
    auto reply = Complete(prompt, control);
    if (!reply)
        return fail(reply.error());
    return extractLatexBlock(reply->text);
}

Result<ModelReply> GeminiClient::Complete(std::string_view prompt, const CallControl& control) const
{
    // These checks fail before any network traffic, so no attempt or pause is spent on a request
    // that cannot be sent.
    if (m_apiKey.empty())
        return fail("API key missing — configure it in the Settings tab");
    if (!isModelName(m_model))
        return fail("invalid model name \"" + m_model + "\" — use letters, digits, \".\", \"-\" and \"_\" only");

    // The body is encoded once and resent unchanged on every attempt.
    auto body = encodeGeminiRequest(prompt);
    if (!body)
        return fail(Error::wrap("failed to serialize request", body.error()));

    // The key travels in the x-goog-api-key header that doRequest adds, never
    // in the address, so no address quoted anywhere can reveal it.
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        // Cancellation is checked before each attempt and again after a failed one. A cancel
        // during the transfer therefore ends as cancelledText rather than as the abort error it
        // caused.
        if (isCancelled(control.cancellation))
            return fail(std::string(cancelledText));
        // A fresh advice for each attempt keeps an earlier answer's delay or quota flag out of
        // this one.
        RateLimitAdvice advice;
        auto reply = exchange(m_baseURL, *body, control.cancellation, &advice);
        if (reply)
            return reply;
        if (isCancelled(control.cancellation))
            return fail(std::string(cancelledText));
        // Google counts its days in Pacific time; retrying within minutes
        // cannot help until then.
        if (advice.dailyQuotaExhausted)
            return fail("the daily quota of this API key is used up — it resets at midnight Pacific time; "
                        "try again after that, or use another key");
        // Only a rate-limited failure goes on to a pause; any other failure returns at once with
        // its masked text.
        if (!isRetryable(reply.error().text))
            return fail(reply.error());
        // Without a delay from the service, the pause grows with the attempt number: 45, 55, 65,
        // 75 and then 85 s. The pause also follows the fifth attempt, before the loop ends. A
        // false return is reported as a cancellation.
        if (!waitBeforeRetry(advice.retryDelay.value_or(std::chrono::seconds(attempt * 10 + 35)), control, m_pause))
            return fail(std::string(cancelledText));
    }
    return fail("rate limit exceeded after " + std::to_string(maxAttempts)
        + " attempts — please try again in a few minutes");
}

// Sends one GET, with no retries and no cancellation token. Every failure text goes through
// masked, so the key is replaced by "***".
Result<std::vector<std::string>> GeminiClient::ListModels() const
{
    if (m_apiKey.empty())
        return fail("API key missing — configure it in the Settings tab");
    // The key becomes part of a header line, so line breaks and null bytes are refused first. The
    // three-byte view includes the null byte, which a plain string literal would end at.
    if (m_apiKey.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return fail("failed to create HTTP request: the API key holds a line break or a null byte");
    const auto masked = [this](std::string text) { return fail(replaceAll(text, m_apiKey, "***")); };

    HttpRequest request;
    request.method = HttpRequest::Method::Get;
    // pageSize=1000 asks for the list in one page; only the first page returned is read.
    request.url = m_serviceHost + "/v1beta/models?pageSize=1000";
    request.headers = { "x-goog-api-key: " + m_apiKey };
    request.timeout = m_timeout;
    auto response = performHttp(request);
    if (!response)
        return masked(response.error().text);
    // A non-200 answer is described from its decoded error object when there is one; otherwise it
    // is described by its status and the shortened beginning of its body.
    if (response->status != 200) {
        auto decoded = decodeGeminiResponse(response->body);
        if (!decoded || !decoded->error)
            return masked("AI engine HTTP error " + std::to_string(response->status) + ": "
                + shortenForMessage(response->body, maxQuotedBodyBytes));
        const GeminiError& error = *decoded->error;
        return masked("AI engine API error [" + std::to_string(error.code) + " " + shortenForMessage(error.status, maxQuotedBodyBytes)
            + "]: " + shortenForMessage(error.message, maxQuotedBodyBytes));
    }
    try {
        const Json json = Json::parse(response->body);
        std::vector<std::string> names;
        // Missing members read as empty values, so an entry without a name, or without
        // generateContent among its methods, is skipped.
        for (const Json& model : json.value("models", Json::array())) {
            std::string name = model.value("name", std::string());
            const Json methods = model.value("supportedGenerationMethods", Json::array());
            const bool generates = std::find(methods.begin(), methods.end(), Json("generateContent")) != methods.end();
            if (name.empty() || !generates)
                continue;
            // Strips the 7-byte "models/" prefix, so "models/x" becomes "x", the form that
            // Options::model takes.
            if (name.starts_with("models/"))
                name.erase(0, 7);
            names.push_back(std::move(name));
        }
        return names;
    } catch (const Json::exception& exception) {
        return masked(std::string("failed to deserialize the models list: ") + exception.what());
    }
}

// One exchange without retries, cancellation or rate-limit advice; only the text of the reply is
// kept.
Result<std::string> GeminiClient::doRequest(const std::string& url, const std::string& body) const
{
    auto reply = exchange(url, body);
    if (!reply)
        return fail(reply.error());
    return std::move(reply->text);
}

Result<ModelReply> GeminiClient::exchange(const std::string& url, const std::string& body,
    const CancellationToken* cancellation, RateLimitAdvice* advice) const
{
    // Every text that leaves this function passes through here: the key is
    // masked wherever a description from outside might quote it.
    const auto failWith = [this](std::string text) {
        if (!m_apiKey.empty())
            text = replaceAll(text, m_apiKey, "***");
        return fail(std::move(text));
    };

    // Checked again on every exchange, because exchange can be reached through doRequest without
    // passing ListModels.
    if (m_apiKey.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return failWith("failed to create HTTP request: the API key holds a line break or a null byte");

    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = url;
    request.headers = { "Content-Type: application/json", "x-goog-api-key: " + m_apiKey };
    request.body = body;
    request.timeout = m_timeout;
    request.cancellation = cancellation;
    auto response = performHttp(request);
    if (!response)
        return failWith(response.error().text);
    const long status = response->status;
    const std::string& responseBody = response->body;

    // A 429 becomes a fixed text that isRetryable recognises. The body is read for advice only
    // when the caller passed somewhere to put it.
    if (status == 429) {
        if (advice)
            *advice = readRateLimitAdvice(responseBody);
        return failWith("429 RESOURCE_EXHAUSTED");
    }

    auto decoded = decodeGeminiResponse(responseBody);
    // A 200 answer uses only the first part of the first candidate; any further parts and
    // candidates are ignored.
    if (status == 200) {
        if (!decoded)
            return failWith(Error::wrap("failed to deserialize AI engine response", decoded.error()).text);
        const auto& candidates = decoded->candidates;
        if (candidates.empty() || candidates.front().content.parts.empty())
            return failWith("empty AI engine response — model returned no candidates");
        return ModelReply { candidates.front().content.parts.front().text, candidates.front().finishReason };
    }

    // For any other status, the service's error object is quoted when the body decodes and holds
    // one. Otherwise the text gives the status and the shortened body.
    if (!decoded || !decoded->error)
        return failWith("AI engine HTTP error " + std::to_string(status) + ": " + shortenForMessage(responseBody, maxQuotedBodyBytes));
    const GeminiError& error = *decoded->error;
    return failWith("AI engine API error [" + std::to_string(error.code) + " " + shortenForMessage(error.status, maxQuotedBodyBytes) + "]: "
        + shortenForMessage(error.message, maxQuotedBodyBytes));
}

} // namespace kestrova::ai
