#pragma once

#include "core/error.hpp"
#include "core/records.hpp"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace kestrova::fakes {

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

// The loopback HTTP server the fakes of AI services are made of. Every
// request is recorded; the fake decides whether it gets a fixed answer (a 404,
// a 401, a list) or the next scripted reply, the last one repeating once the
// script runs out.
class ScriptedServer {
public:
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;
    virtual ~ScriptedServer();

    // Listens on a free port of `host` and serves on a thread of its own.
    Status start(const std::string& host = "127.0.0.1");
    // Stops serving; cuts short any reply still waiting out its delay.
    void stop();

    int port() const { return m_port; }
    // "http://host:port".
    std::string url() const;

    void setReplies(std::vector<FakeReply> replies);
    std::vector<RecordedRequest> requests() const;
    // Called (on a server thread) for every request once it is recorded.
    void onRequest(std::function<void(const RecordedRequest&)> observer);

protected:
    explicit ScriptedServer(std::vector<FakeReply> replies);
    // The answer to a request that does not get the next scripted reply;
    // none when it does. Called on a server thread: a fake stops serving in
    // its own destructor, before its members go.
    virtual std::optional<FakeReply> fixedAnswer(const RecordedRequest& request) = 0;

private:
    FakeReply nextReply();
    // Waits up to `ms`; false when the server stopped meanwhile.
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

// The main of a fake's program once its server is set up: prints the port as
// the first line, appends each request to `logPath` (when given) as one JSON
// line, and serves until SIGTERM or SIGINT. Its exit status.
int serveUntilSignalled(ScriptedServer& server, std::string_view program, const std::string& logPath);

} // namespace kestrova::fakes
