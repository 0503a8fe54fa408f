/*
 * Runs one libcurl easy transfer, either directly when no token is given or inside a private multi
 * handle. The multi handle is polled in slices of at most cancellationWatchMs, and the token is
 * checked between slices. The unique_ptr frees the multi handle on every return. On the main path
 * the easy handle is removed first, so the caller can still read its info and clean it up.
 */
#include "ai/curl_transfer.hpp"

#include <memory>

namespace kestrova::ai {

namespace {

struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// How often a cancellable transfer looks at its token while it waits.
constexpr int cancellationWatchMs = 25;

} // namespace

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
    // Only a run that reached its end reports the easy handle's own result code. An early break
    // keeps the code set inside the loop, for example CURLE_ABORTED_BY_CALLBACK after a cancel.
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

} // namespace kestrova::ai
