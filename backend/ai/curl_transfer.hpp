#pragma once

#include "core/cancellation.hpp"

#include <curl/curl.h>

namespace kestrova::ai {

// Runs the transfer to its end like curl_easy_perform. With a token, it runs
// through a multi handle that waits in short slices, so that a cancellation
// aborts it (CURLE_ABORTED_BY_CALLBACK) within a slice, also while the
// service has not answered yet.
CURLcode performTransfer(CURL* easy, const CancellationToken* cancellation);

} // namespace kestrova::ai
