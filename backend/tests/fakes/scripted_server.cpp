/*
 * Runs a loopback HTTP server on a background thread. It records every request and answers each
 * one with either the subclass's fixedAnswer or the next scripted reply. The recorded requests,
 * the observer, the script position and the stop flag share one mutex, because handlers run on
 * httplib's threads while tests call requests, setReplies and onRequest. stop wakes any delayed
 * reply, stops the listener and joins its thread.
 */
#include "fakes/scripted_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <strings.h>

namespace kestrova::fakes {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    // Header names compare without regard to case, so content-type matches Content-Type. The
    // length check makes the comparison cover the whole name.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// httplib puts the peer's addresses among the request headers; they were not sent.
bool isPseudoHeader(std::string_view name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

RecordedRequest record(const httplib::Request& request)
{
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    // cpp-httplib 0.11 leaves `target` empty on the server side; the
    // decoded parameters are all it keeps of the query.
    if (const auto mark = request.target.find('?'); mark != std::string::npos) {
        // With a target present, the raw query after the '?' is kept. Otherwise it is rebuilt from
        // the decoded params, as a=1&b=2, without re-encoding.
        recorded.query = request.target.substr(mark + 1);
    } else {
        for (const auto& [name, value] : request.params)
            recorded.query += (recorded.query.empty() ? "" : "&") + name + "=" + value;
    }
    for (const auto& [key, value] : request.headers) {
        if (!isPseudoHeader(key))
            recorded.headers.emplace_back(key, value);
    }
    recorded.body = request.body;
    return recorded;
}

} // namespace

std::string RecordedRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    // An absent header gives an empty string, the same as a header sent empty.
    return {};
}

Json RecordedRequest::toJson() const
{
    Json headerObject = Json::object();
    // When a header name repeats, only its last value is kept in the object.
    for (const auto& [key, value] : headers)
        headerObject[key] = value;
    return Json {
        { "method", method },
        { "path", path },
        { "query", query },
        { "headers", headerObject },
        { "body", body },
    };
}

ScriptedServer::ScriptedServer(std::vector<FakeReply> replies)
    : m_replies(std::move(replies))
{
}

ScriptedServer::~ScriptedServer()
{
    stop();
}

Status ScriptedServer::start(const std::string& host)
{
    m_server = std::make_unique<httplib::Server>();
    const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        const RecordedRequest recorded = record(request);
        // The observer is copied under the lock and called outside it, so a slow log write does
        // not block other handlers.
        std::function<void(const RecordedRequest&)> observer;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(recorded);
            observer = m_observer;
        }
        if (observer)
            observer(recorded);

        // A fixed answer neither waits nor uses up a scripted reply.
        if (const auto fixed = fixedAnswer(recorded)) {
            response.status = fixed->status;
            response.set_content(fixed->body, fixed->contentType);
            return;
        }
        const FakeReply reply = nextReply();
        // If stop comes during the delay, the handler returns without setting the scripted reply.
        if (!waitFor(reply.delayMs))
            return;
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            response.set_header(name, value);
        if (reply.bodyDelayMs <= 0) {
            response.set_content(reply.body, reply.contentType);
            return;
        }
        // With bodyDelayMs, the body is held back until the delay passes, on the chunk at offset
        // 0. If stop comes during that wait, the provider returns false and the body is abandoned.
        response.set_content_provider(reply.body.size(), reply.contentType,
            [this, reply](size_t offset, size_t length, httplib::DataSink& sink) {
                if (offset == 0 && !waitFor(reply.bodyDelayMs))
                    return false;
                sink.write(reply.body.data() + offset, length);
                return true;
            });
    };
    m_server->Post(".*", handle);
    m_server->Get(".*", handle);

    m_host = host;
    m_port = m_server->bind_to_any_port(host);
    if (m_port <= 0)
        return fail("cannot listen on " + host);
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    // httplib's stop() does nothing until the accept loop runs, so a fake
    // stopped right after starting would keep its thread in accept forever.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {};
}

void ScriptedServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock before notifying, so a waitFor that has just checked it
        // cannot miss the wake-up.
        m_stopping = true;
    }
    m_stopped.notify_all();
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string ScriptedServer::url() const
{
    return "http://" + m_host + ":" + std::to_string(m_port);
}

void ScriptedServer::setReplies(std::vector<FakeReply> replies)
{
    std::lock_guard lock(m_mutex);
    m_replies = std::move(replies);
    // A new script starts again from its first reply.
    m_nextReply = 0;
}

std::vector<RecordedRequest> ScriptedServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedServer::onRequest(std::function<void(const RecordedRequest&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

FakeReply ScriptedServer::nextReply()
{
    std::lock_guard lock(m_mutex);
    if (m_replies.empty())
        return FakeReply { .status = 500, .body = "no reply scripted", .contentType = "text/plain" };
    // Past the end, the last reply repeats: with replies A and B, calls give A, B, B, B.
    const FakeReply& reply = m_replies[std::min(m_nextReply, m_replies.size() - 1)];
    ++m_nextReply;
    return reply;
}

bool ScriptedServer::waitFor(int ms)
{
    std::unique_lock lock(m_mutex);
    // A delay of zero or less does not wait, but still reports whether stop has begun.
    if (ms > 0)
        m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
    return !m_stopping;
}

int serveUntilSignalled(ScriptedServer& server, std::string_view program, const std::string& logPath)
{
    std::ofstream log;
    if (!logPath.empty()) {
        log.open(logPath, std::ios::app);
        if (!log) {
            std::cerr << program << ": cannot open " << logPath << "\n";
            return 2;
        }
    }

    // The server threads inherit this mask, so the signals reach sigwait only.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::mutex logMutex;
    if (log.is_open()) {
        // Each request is written as one JSON line. endl flushes it at once, and logMutex keeps
        // lines from interleaving across handler threads.
        server.onRequest([&](const RecordedRequest& request) {
            std::lock_guard lock(logMutex);
            log << dumpJson(request.toJson()) << std::endl;
        });
    }
    if (auto started = server.start(); !started) {
        std::cerr << program << ": " << started.error().text << "\n";
        return 1;
    }
    // The port is printed only once the server is listening, so a parent reading the first line
    // can connect straight away.
    std::cout << server.port() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}

} // namespace kestrova::fakes
