/*
 * Performs one HTTP request through libcurl and gathers the status, the body and any Retry-After
 * value into an HttpResponse. performHttp parses the address and builds the header list. It then
 * points both callbacks at a Transfer on the stack, which lives for the whole call. Finally it
 * hands the easy handle to performTransfer, which handles cancellation. The callbacks record
 * whether the body passed maxReplyBytes and whether a final response began. These flags decide
 * whether a failure is reported as a size, read or network error. curl's global setup runs once
 * per process, before the first request.
 */
#include "ai/http_exchange.hpp"

#include "ai/curl_transfer.hpp"

#include "core/text.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <strings.h>

namespace kestrova::ai {

namespace {

// call_once keeps concurrent first requests from running curl_global_init more than once.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

// Shared by both callbacks through their user pointer. The handle lets watchHeaders ask curl for
// the status of the response whose header block just ended.
struct Transfer {
    CURL* handle = nullptr;
    HttpResponse response;
    bool tooLarge = false;
    // Set once the header block of the final (non-1xx) response has ended.
    bool responseArrived = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    // Counts the bytes already held plus this chunk, so the body never grows past maxReplyBytes.
    // Returning 0 makes curl stop with a write error, and performHttp reports it as the size
    // refusal.
    if (transfer->response.body.size() + size * count > maxReplyBytes) {
        transfer->tooLarge = true;
        return 0; // stops the transfer with a write error
    }
    transfer->response.body.append(data, size * count);
    return size * count;
}

size_t watchHeaders(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    // A blank line ends one header block. Interim 1xx responses have blocks of their own, so a
    // Retry-After seen in one of them is dropped, and only the final response's value is kept.
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200)
            transfer->responseArrived = true;
        else
            transfer->response.retryAfter.reset();
        return size * count;
    }
    constexpr std::string_view name = "retry-after:";
    // The name is compared without regard to case, and the value is trimmed, so "Retry-After:
    // 30\r\n" stores "30".
    if (line.size() > name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0)
        transfer->response.retryAfter = std::string(trimWhiteSpace(line.substr(name.size())));
    return size * count;
}

} // namespace

Result<HttpResponse> performHttp(const HttpRequest& request)
{
    initCurlOnce();
    const std::string shownUrl = request.url.substr(0, request.url.find_first_of("?#"));
    const std::string verb = request.method == HttpRequest::Method::Post ? "Post" : "Get";

    std::unique_ptr<CURLU, CurlUrlDeleter> parsedUrl(curl_url());
    std::unique_ptr<CURL, CurlEasyDeleter> handle(curl_easy_init());
    if (!parsedUrl || !handle)
        return fail("failed to create HTTP request: out of memory");
    if (const CURLUcode code = curl_url_set(parsedUrl.get(), CURLUPART_URL, request.url.c_str(), 0); code != CURLUE_OK)
        return fail("failed to create HTTP request: parse \"" + shownUrl + "\": " + curl_url_strerror(code));

    curl_slist* headers = nullptr;
    // The caller's headers are copied, so the extra "Expect:" line never changes the request. An
    // empty Expect header makes curl leave that header out.
    std::vector<std::string> lines = request.headers;
    // No "Expect: 100-continue" round trip before large prompts.
    lines.emplace_back("Expect:");
    for (const std::string& line : lines) {
        // Until the list is wrapped below, each early return must free the lines appended so far
        // by hand.
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            curl_slist_free_all(headers);
            return fail("failed to create HTTP request: a header holds a line break or a null byte");
        }
        curl_slist* extended = curl_slist_append(headers, line.c_str());
        if (!extended) {
            curl_slist_free_all(headers);
            return fail("failed to create HTTP request: out of memory");
        }
        headers = extended;
    }
    std::unique_ptr<curl_slist, CurlListDeleter> headerList(headers);

    Transfer transfer;
    transfer.handle = handle.get();
    // curl writes a more detailed error text here than curl_easy_strerror gives, and the failure
    // texts below prefer it when it is set.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_CURLU, parsedUrl.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.method == HttpRequest::Method::Post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl reads the body from request.body without copying it, so the body must stay
        // unchanged until performTransfer returns. The explicit size lets a body that holds null
        // bytes be sent whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // Keeps curl from using signals for its timeouts, which matters when several threads run
    // transfers at once.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, watchHeaders);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);

    const CURLcode result = performTransfer(curl, request.cancellation);
    // Checked before the result, because the refused write also makes the result non-OK.
    if (transfer.tooLarge)
        return fail("failed to read AI engine response: the reply is larger than "
            + std::to_string(maxReplyBytes >> 20) + " MiB");
    if (result != CURLE_OK) {
        const std::string description = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        // responseArrived chooses the wording. A failure after the final header block is a read
        // error. A failure before it is a network error that quotes the method and the shown
        // address.
        if (transfer.responseArrived)
            return fail("failed to read AI engine response: " + description);
        return fail("network error calling AI engine: " + verb + " \"" + shownUrl + "\": " + description);
    }
    // The status is read only after a complete transfer. Earlier failures return without one.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return std::move(transfer.response);
}

} // namespace kestrova::ai
