/*
 * A client for servers that speak the OpenAI-style chat completions and models endpoints, hosted
 * or local. Complete and ListModels each build a request and pass it to exchangeWithRetries. That
 * method checks the base URL, adds the Accept header and an optional Bearer header, and repeats
 * the request while the server answers 429. Between attempts it pauses as Retry-After says, or on
 * a growing schedule. statusText turns non-200 answers into user texts that quote the server's own
 * message. Every text that could hold the key passes through masked.
 */
#include "ai/openai/openai_client.hpp"

#include "ai/retry_pause.hpp"

#include "core/records.hpp"
#include "core/text.hpp"

#include <charconv>
#include <thread>

namespace kestrova::ai {

namespace {

constexpr int maxAttempts = 5;
constexpr std::size_t maxQuotedBodyBytes = 2000;
constexpr auto longestRetryAfter = std::chrono::seconds(600);

std::string trimmedBase(std::string base)
{
    base = std::string(trimWhiteSpace(base));
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

// The server's own words: error.message of an OpenAI-style error body, a
// plain "error" string (some local servers), else the body's beginning.
std::string serverMessage(std::string_view body)
{
    // A body that is not JSON, or JSON without a usable error member, falls back to the shortened
    // beginning of its trimmed text.
    try {
        const Json json = Json::parse(body);
        if (json.is_object() && json.contains("error")) {
            const Json& error = json.at("error");
            if (error.is_object() && error.contains("message") && error.at("message").is_string())
                return shortenForMessage(error.at("message").get<std::string>(), maxQuotedBodyBytes);
            if (error.is_string())
                return shortenForMessage(error.get<std::string>(), maxQuotedBodyBytes);
        }
    } catch (const Json::exception&) {
    }
    return shortenForMessage(trimWhiteSpace(body), maxQuotedBodyBytes);
}

std::string withCause(std::string text, const std::string& cause)
{
    // An empty cause leaves the text alone; otherwise the cause is appended in parentheses, e.g.
    // "X (no such model)".
    return cause.empty() ? text : text + " (" + cause + ")";
}

} // namespace

// Accepts only the delta-seconds form: the whole trimmed value must be a non-negative integer.
// "30" gives 30 s, while "30s" or a date gives nullopt. "9999" is capped at 600 s. A number too
// large for long long fails in from_chars.
std::optional<std::chrono::seconds> retryAfterSeconds(std::string_view value)
{
    value = trimWhiteSpace(value);
    long long seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error != std::errc() || end != value.data() + value.size() || value.empty() || seconds < 0)
        return std::nullopt;
    return std::chrono::seconds(std::min<long long>(seconds, longestRetryAfter.count()));
}

// The key and model are trimmed, so whitespace copied along with them never reaches the
// Authorization header or the payload.
OpenAiClient::OpenAiClient(std::string apiKey, Options options)
    : m_apiKey(std::string(trimWhiteSpace(apiKey)))
    , m_baseUrl(trimmedBase(std::move(options.baseUrl)))
    , m_model(std::string(trimWhiteSpace(options.model)))
    , m_timeout(options.timeout)
    , m_pause(std::move(options.pause))
{
}

std::string OpenAiClient::masked(std::string text) const
{
    if (!m_apiKey.empty())
        text = replaceAll(text, m_apiKey, "***");
    return text;
}

Result<HttpResponse> OpenAiClient::exchangeWithRetries(HttpRequest request, const CallControl& control) const
{
    // Checked on every call, before any network use, since the base URL is only normalised and
    // never validated in the constructor.
    if (m_baseUrl.empty())
        return fail("AI engine address missing — set the base URL in the Settings tab");
    if (!m_baseUrl.starts_with("http://") && !m_baseUrl.starts_with("https://"))
        return fail("the base URL must begin with http:// or https://: \"" + masked(m_baseUrl) + "\"");
    request.timeout = m_timeout;
    request.headers.emplace_back("Accept: application/json");
    // The key goes only in this header, and only when there is one.
    if (!m_apiKey.empty())
        request.headers.push_back("Authorization: Bearer " + m_apiKey);

    request.cancellation = control.cancellation;
    // The request, with its headers and body, is reused unchanged on every attempt.
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        auto response = performHttp(request);
        // Cancellation is checked right after each transfer, before its result, so an aborted
        // transfer is reported as cancelledText rather than as the abort error.
        if (isCancelled(control.cancellation))
            return fail(std::string(cancelledText));
        if (!response)
            return fail(masked(response.error().text));
        // Any status other than 429, success or not, goes back to the caller, and statusText
        // describes the failures.
        if (response->status != 429)
            return response;
        // The fifth 429 ends the loop without a pause.
        if (attempt == maxAttempts)
            break;
        // A missing or unreadable Retry-After falls back to 45, 55, 65 and 75 s for attempts one
        // to four.
        const auto asked = response->retryAfter ? retryAfterSeconds(*response->retryAfter) : std::nullopt;
        if (!waitBeforeRetry(asked.value_or(std::chrono::seconds(attempt * 10 + 35)), control, m_pause))
            return fail(std::string(cancelledText));
    }
    return fail("rate limit exceeded after " + std::to_string(maxAttempts)
        + " attempts — please try again in a few minutes");
}

// forModels picks the 404 wording: a missing models list points at the base URL, and a failed
// completion points at the model name.
std::string OpenAiClient::statusText(const HttpResponse& response, bool forModels) const
{
    const std::string code = std::to_string(response.status);
    const std::string cause = serverMessage(response.body);
    // The wording depends on whether a key was configured: without one, the user is asked to enter
    // a key; with one, the key is said to be refused.
    if (response.status == 401 || response.status == 403) {
        if (m_apiKey.empty())
            return masked(withCause("AI engine API error [" + code + "]: the server asks for an API key — enter it in the Settings tab", cause));
        return masked(withCause("AI engine API error [" + code + "]: the server refused the API key — check it in the Settings tab", cause));
    }
    if (response.status == 404) {
        if (forModels)
            return masked(withCause("AI engine API error [404]: no models list at " + m_baseUrl + "/models — check the base URL", cause));
        return masked(withCause("AI engine API error [404]: model \"" + m_model + "\" not found at " + m_baseUrl
                + " — choose one the server lists in the Settings tab", cause));
    }
    if (response.status >= 500 && response.status < 600)
        return masked(withCause("AI engine server error [" + code + "]", cause));
    return masked("AI engine HTTP error " + code + ": " + cause);
}

Result<ModelReply> OpenAiClient::Complete(std::string_view prompt, const CallControl& control) const
{
    if (m_model.empty())
        return fail("model missing — choose a model in the Settings tab");

    Json message = Json::object();
    message["role"] = "user";
    message["content"] = std::string(prompt);
    Json payload = Json::object();
    payload["model"] = m_model;
    payload["messages"] = Json::array({ message });
    // Asks for the whole answer as one JSON body, which the single parse below relies on.
    payload["stream"] = false;

    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = m_baseUrl + "/chat/completions";
    request.headers.emplace_back("Content-Type: application/json");
    request.body = dumpJson(payload);

    auto response = exchangeWithRetries(std::move(request), control);
    if (!response)
        return fail(response.error());
    if (response->status != 200)
        return fail(statusText(*response, false));

    try {
        const Json json = Json::parse(response->body);
        if (!json.is_object())
            return fail("failed to deserialize AI engine response: the answer is not a JSON object");
        if (!json.contains("choices") || !json.at("choices").is_array() || json.at("choices").empty())
            return fail("empty AI engine response — model returned no choices");
        const Json& choice = json.at("choices").at(0);
        if (!choice.is_object() || !choice.contains("message") || !choice.at("message").is_object())
            return fail("empty AI engine response — the first choice holds no message");
        // value gives a null Json when content is missing, so a missing content fails the same
        // string check as a non-string one.
        const Json& content = choice.at("message").value("content", Json());
        if (!content.is_string())
            return fail("empty AI engine response — the first choice's message has no text");
        ModelReply reply { content.get<std::string>(), {} };
        // finish_reason is optional. When it is missing or not a string, the reason stays empty.
        if (choice.contains("finish_reason") && choice.at("finish_reason").is_string())
            reply.finishReason = choice.at("finish_reason").get<std::string>();
        // The generation treats "MAX_TOKENS" as a document cut short.
        if (reply.finishReason == "length")
            reply.finishReason = "MAX_TOKENS";
        return reply;
    } catch (const Json::exception& exception) {
        return fail(masked(std::string("failed to deserialize AI engine response: ") + exception.what()));
    }
}

Result<std::vector<std::string>> OpenAiClient::ListModels() const
{
    HttpRequest request;
    request.method = HttpRequest::Method::Get;
    request.url = m_baseUrl + "/models";

    // Runs with a default CallControl, so listing models has no cancellation token.
    auto response = exchangeWithRetries(std::move(request));
    if (!response)
        return fail(response.error());
    if (response->status != 200)
        return fail(statusText(*response, true));

    try {
        const Json json = Json::parse(response->body);
        if (!json.is_object() || !json.contains("data") || !json.at("data").is_array())
            return fail("failed to deserialize the models list: no \"data\" list");
        std::vector<std::string> ids;
        // Entries without a string id are skipped, and the rest of the list is still returned.
        for (const Json& entry : json.at("data")) {
            if (entry.is_object() && entry.contains("id") && entry.at("id").is_string())
                ids.push_back(entry.at("id").get<std::string>());
        }
        return ids;
    } catch (const Json::exception& exception) {
        return fail(masked(std::string("failed to deserialize the models list: ") + exception.what()));
    }
}

} // namespace kestrova::ai
