#include "ai/gemini_client.hpp"

#include "platform/environment.hpp"

#include "ai/gemini_response.hpp"
#include "core/text.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrova::ai {

namespace {

constexpr std::string_view defaultServiceUrl = "https://generativelanguage.googleapis.com";
constexpr std::string_view methodPath = "/v1beta/models/gemini-flash-latest:generateContent";
constexpr int maxAttempts = 5;
// A reply larger than this is refused: a real document is a few hundred KiB.
constexpr std::size_t maxReplyBytes = 16u << 20;
// Error bodies quoted in messages keep their beginning up to this length.
constexpr std::size_t maxQuotedBodyBytes = 2000;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string methodAddress(const std::string& configured)
{
    std::string host = configured;
    if (host.empty()) {
        const auto setting = platform::environmentValue("KESTROVA_GEMINI_URL");
        host = setting && !setting->empty() ? *setting : std::string(defaultServiceUrl);
    }
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host + std::string(methodPath);
}

// The address as error texts may quote it: without query or fragment.
std::string withoutQuery(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

bool isRetryable(const std::string& text)
{
    return text.find("429") != std::string::npos || text.find("RESOURCE_EXHAUSTED") != std::string::npos;
}

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// What one exchange collects while libcurl runs it.
struct Exchange {
    CURL* handle = nullptr;
    std::string body;
    // Set when the body passed maxReplyBytes; the transfer is then stopped.
    bool tooLarge = false;
    // Set once the header block of the final (non-1xx) response has ended:
    // from then on a failure is a failure to read the body.
    bool responseArrived = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    if (exchange->body.size() + size * count > maxReplyBytes) {
        exchange->tooLarge = true;
        return 0; // stops the transfer with a write error
    }
    exchange->body.append(data, size * count);
    return size * count;
}

struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// How often a cancellable transfer looks at its token while it waits.
constexpr int cancellationWatchMs = 25;

// Runs the transfer to its end like curl_easy_perform. With a token, it runs
// through a multi handle that waits in short slices, so that a cancellation
// aborts it within a slice, also while the service has not answered yet.
CURLcode performTransfer(CURL* easy, const CancellationToken* cancellation)
{
    if (!cancellation)
        return curl_easy_perform(easy);
    std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_SEND_ERROR;
            break;
        }
        if (running == 0)
            break;
        if (cancellation->cancelled()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_poll(multi.get(), nullptr, 0, cancellationWatchMs, nullptr) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
    }
    if (running == 0) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                result = message->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

size_t watchHeaders(char* data, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    const std::string_view line(data, size * count);
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(exchange->handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200)
            exchange->responseArrived = true;
    }
    return size * count;
}

} // namespace

GeminiClient::GeminiClient(std::string apiKey)
    : GeminiClient(std::move(apiKey), Options {})
{
}

GeminiClient::GeminiClient(std::string apiKey, Options options)
    : m_apiKey(std::move(apiKey))
    , m_baseURL(methodAddress(options.serviceUrl))
    , m_timeout(options.timeout)
    , m_pause(std::move(options.pause))
{
    initCurlOnce();
}

Result<std::string> GeminiClient::GenerateLatex(std::string_view prompt, const CallControl& control) const
{
    auto reply = Complete(prompt, control);
    if (!reply)
        return fail(reply.error());
    return extractLatexBlock(reply->text);
}

bool GeminiClient::pauseBeforeRetry(std::chrono::seconds delay, const CallControl& control) const
{
    if (control.waiting)
        control.waiting(delay);
    if (m_pause)
        m_pause(delay);
    else if (control.cancellation)
        control.cancellation->waitFor(delay);
    else
        std::this_thread::sleep_for(delay);
    return !isCancelled(control.cancellation);
}

Result<ModelReply> GeminiClient::Complete(std::string_view prompt, const CallControl& control) const
{
    if (m_apiKey.empty())
        return fail("API key missing — configure it in the Settings tab");

    auto body = encodeGeminiRequest(prompt);
    if (!body)
        return fail(Error::wrap("failed to serialize request", body.error()));

    // The key travels in the x-goog-api-key header that doRequest adds, never
    // in the address, so no address quoted anywhere can reveal it.
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        if (isCancelled(control.cancellation))
            return fail(std::string(cancelledText));
        auto reply = exchange(m_baseURL, *body, control.cancellation);
        if (reply)
            return reply;
        if (isCancelled(control.cancellation))
            return fail(std::string(cancelledText));
        if (!isRetryable(reply.error().text))
            return fail(reply.error());
        if (!pauseBeforeRetry(std::chrono::seconds(attempt * 10 + 35), control))
            return fail(std::string(cancelledText));
    }
    return fail("rate limit exceeded after " + std::to_string(maxAttempts)
        + " attempts — please try again in a few minutes");
}

Result<std::string> GeminiClient::doRequest(const std::string& url, const std::string& body) const
{
    auto reply = exchange(url, body);
    if (!reply)
        return fail(reply.error());
    return std::move(reply->text);
}

Result<ModelReply> GeminiClient::exchange(const std::string& url, const std::string& body,
    const CancellationToken* cancellation) const
{
    // Every text that leaves this function passes through here: the key is
    // masked wherever a description from outside might quote it.
    const auto failWith = [this](std::string text) {
        if (!m_apiKey.empty())
            text = replaceAll(text, m_apiKey, "***");
        return fail(std::move(text));
    };
    const std::string shownUrl = withoutQuery(url);

    std::unique_ptr<CURLU, CurlUrlDeleter> parsedUrl(curl_url());
    std::unique_ptr<CURL, CurlEasyDeleter> handle(curl_easy_init());
    if (!parsedUrl || !handle)
        return failWith("failed to create HTTP request: out of memory");
    if (const CURLUcode code = curl_url_set(parsedUrl.get(), CURLUPART_URL, url.c_str(), 0); code != CURLUE_OK)
        return failWith("failed to create HTTP request: parse \"" + shownUrl + "\": " + curl_url_strerror(code));
    if (m_apiKey.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return failWith("failed to create HTTP request: the API key holds a line break or a null byte");

    curl_slist* headers = nullptr;
    for (const std::string& line : { std::string("Content-Type: application/json"),
             "x-goog-api-key: " + m_apiKey,
             // No "Expect: 100-continue" round trip before large prompts.
             std::string("Expect:") }) {
        curl_slist* extended = curl_slist_append(headers, line.c_str());
        if (!extended) {
            curl_slist_free_all(headers);
            return failWith("failed to create HTTP request: out of memory");
        }
        headers = extended;
    }
    std::unique_ptr<curl_slist, CurlListDeleter> headerList(headers);

    Exchange exchange;
    exchange.handle = handle.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_CURLU, parsedUrl.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // No compressed encodings are asked for: a small compressed body could
    // expand far beyond the reply cap before it is seen.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, watchHeaders);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    // Redirects are not followed: the key header would go along to whatever
    // host the redirect names. A redirect answer is reported as an HTTP error.

    const CURLcode result = performTransfer(curl, cancellation);
    if (exchange.tooLarge)
        return failWith("failed to read AI engine response: the reply is larger than "
            + std::to_string(maxReplyBytes >> 20) + " MiB");
    if (result != CURLE_OK) {
        const std::string description = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        if (exchange.responseArrived)
            return failWith("failed to read AI engine response: " + description);
        return failWith("network error calling AI engine: Post \"" + shownUrl + "\": " + description);
    }

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);

    if (status == 429)
        return failWith("429 RESOURCE_EXHAUSTED");

    auto decoded = decodeGeminiResponse(exchange.body);
    if (status == 200) {
        if (!decoded)
            return failWith(Error::wrap("failed to deserialize AI engine response", decoded.error()).text);
        const auto& candidates = decoded->candidates;
        if (candidates.empty() || candidates.front().content.parts.empty())
            return failWith("empty AI engine response — model returned no candidates");
        return ModelReply { candidates.front().content.parts.front().text, candidates.front().finishReason };
    }

    if (!decoded || !decoded->error)
        return failWith("AI engine HTTP error " + std::to_string(status) + ": " + shortenForMessage(exchange.body, maxQuotedBodyBytes));
    const GeminiError& error = *decoded->error;
    return failWith("AI engine API error [" + std::to_string(error.code) + " " + shortenForMessage(error.status, maxQuotedBodyBytes) + "]: "
        + shortenForMessage(error.message, maxQuotedBodyBytes));
}

} // namespace kestrova::ai
