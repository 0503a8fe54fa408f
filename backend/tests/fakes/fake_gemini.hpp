#pragma once

#include "core/error.hpp"
#include "core/records.hpp"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace kestrova::fakes {

// The path of the generateContent method the fake answers on.
inline constexpr std::string_view geminiMethodPath = "/v1beta/models/gemini-flash-latest:generateContent";

// One scripted answer.
struct FakeReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    // Wait before answering at all.
    int delayMs = 0;
    // Send the status line and headers, then wait before sending the body.
    int bodyDelayMs = 0;
    // Extra response headers (e.g. Retry-After).
    std::vector<std::pair<std::string, std::string>> headers = {};
};

// A 200 whose one candidate carries `text` as its one part and stopped for
// `finishReason` ("STOP" for a finished answer, "MAX_TOKENS" for one cut by
// the output limit; empty leaves the member out).
FakeReply candidateReply(std::string_view text, std::string_view finishReason = "STOP");

// Replies from a JSON file (a list of {status, body, contentType, delayMs,
// bodyDelayMs, headers, latexFile, finishReason}) or from a folder, one reply per file in file-name
// order: a .json file holds one such object, any other file is taken as
// `latexFile`. A `body` that is not a string is sent as its JSON text;
// `latexFile` (relative to the file's folder) stands for candidateReply of
// that file's contents, with `finishReason` ("STOP" when absent).
Result<std::vector<FakeReply>> loadReplies(const std::string& path);

struct RecordedRequest {
    std::string method;
    std::string path;
    // Raw query, without the "?".
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first value of a header, names compared without case; empty if absent.
    std::string header(std::string_view name) const;
    Json toJson() const;
};

// A loopback HTTP stand-in for the AI service. Every request is recorded;
// POSTs on a model's generateContent path get the scripted replies in order, the last one
// repeating once the script runs out; anything else gets a 404.
class FakeGemini {
public:
    explicit FakeGemini(std::vector<FakeReply> replies = {});
    ~FakeGemini();
    FakeGemini(const FakeGemini&) = delete;
    FakeGemini& operator=(const FakeGemini&) = delete;

    // Listens on a free port of `host` and serves on a thread of its own.
    Status start(const std::string& host = "127.0.0.1");
    // Stops serving; cuts short any reply still waiting out its delay.
    void stop();

    int port() const { return m_port; }
    // "http://host:port", the value for the service-address setting.
    std::string url() const;

    void setReplies(std::vector<FakeReply> replies);
    std::vector<RecordedRequest> requests() const;
    // Called (on a server thread) for every request once it is recorded.
    void onRequest(std::function<void(const RecordedRequest&)> observer);

private:
    FakeReply nextReply();
    // Waits up to `ms`; false when the fake stopped meanwhile.
    bool waitFor(int ms);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::string m_host;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::vector<FakeReply> m_replies;
    std::size_t m_nextReply = 0;
    std::vector<RecordedRequest> m_requests;
    std::function<void(const RecordedRequest&)> m_observer;
};

} // namespace kestrova::fakes
