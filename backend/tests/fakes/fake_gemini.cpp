#include "fakes/fake_gemini.hpp"

#include "core/file_io.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <strings.h>

namespace kestrova::fakes {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// httplib puts the peer's addresses among the request headers; they were not sent.
bool isPseudoHeader(std::string_view name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

Result<FakeReply> replyFromJson(const Json& json, const std::filesystem::path& folder)
{
    if (!json.is_object())
        return fail("a reply must be a JSON object");
    FakeReply reply;
    try {
        if (json.contains("latexFile")) {
            std::filesystem::path file = json.at("latexFile").get<std::string>();
            if (file.is_relative())
                file = folder / file;
            auto text = readWholeFile(file.string());
            if (!text)
                return fail(Error::wrap("cannot read " + file.string(), text.error()));
            reply = candidateReply(*text, json.value("finishReason", std::string("STOP")));
        }
        if (json.contains("body")) {
            const Json& body = json.at("body");
            reply.body = body.is_string() ? body.get<std::string>() : dumpJson(body);
        }
        reply.status = json.value("status", reply.status);
        reply.contentType = json.value("contentType", reply.contentType);
        reply.delayMs = json.value("delayMs", 0);
        reply.bodyDelayMs = json.value("bodyDelayMs", 0);
        if (json.contains("headers")) {
            for (const auto& [name, value] : json.at("headers").items())
                reply.headers.emplace_back(name, value.get<std::string>());
        }
    } catch (const Json::exception& exception) {
        return fail(exception.what());
    }
    return reply;
}

Result<Json> parseJsonFile(const std::filesystem::path& path)
{
    auto text = readWholeFile(path.string());
    if (!text)
        return fail(Error::wrap("cannot read " + path.string(), text.error()));
    try {
        return Json::parse(*text);
    } catch (const Json::exception& exception) {
        return fail(path.string() + ": " + exception.what());
    }
}

} // namespace

FakeReply candidateReply(std::string_view text, std::string_view finishReason)
{
    Json part = Json::object();
    part["text"] = std::string(text);
    Json content = Json::object();
    content["parts"] = Json::array({ part });
    content["role"] = "model";
    Json candidate = Json::object();
    candidate["content"] = content;
    if (!finishReason.empty())
        candidate["finishReason"] = std::string(finishReason);
    Json body = Json::object();
    body["candidates"] = Json::array({ candidate });
    return FakeReply { .status = 200, .body = dumpJson(body) };
}

Result<std::vector<FakeReply>> loadReplies(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<FakeReply> replies;
    if (fs::is_directory(path, error)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(path, error)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
        if (error)
            return fail("cannot list " + path + ": " + error.message());
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
        for (const fs::path& file : files) {
            Json json;
            if (file.extension() == ".json") {
                auto parsed = parseJsonFile(file);
                if (!parsed)
                    return fail(parsed.error());
                json = std::move(*parsed);
            } else {
                json = Json { { "latexFile", file.string() } };
            }
            auto reply = replyFromJson(json, path);
            if (!reply)
                return fail(Error::wrap(file.string(), reply.error()));
            replies.push_back(std::move(*reply));
        }
        return replies;
    }

    auto parsed = parseJsonFile(path);
    if (!parsed)
        return fail(parsed.error());
    if (!parsed->is_array())
        return fail(path + ": expected a JSON list of replies");
    const fs::path folder = fs::path(path).parent_path();
    for (std::size_t index = 0; index < parsed->size(); ++index) {
        auto reply = replyFromJson((*parsed)[index], folder);
        if (!reply)
            return fail(Error::wrap(path + " reply " + std::to_string(index), reply.error()));
        replies.push_back(std::move(*reply));
    }
    return replies;
}

std::string RecordedRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

Json RecordedRequest::toJson() const
{
    Json headerObject = Json::object();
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

FakeGemini::FakeGemini(std::vector<FakeReply> replies)
    : m_replies(std::move(replies))
{
}

FakeGemini::~FakeGemini()
{
    stop();
}

Status FakeGemini::start(const std::string& host)
{
    m_server = std::make_unique<httplib::Server>();
    const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        RecordedRequest recorded;
        recorded.method = request.method;
        recorded.path = request.path;
        // cpp-httplib 0.11 leaves `target` empty on the server side; the
        // decoded parameters are all it keeps of the query.
        if (const auto mark = request.target.find('?'); mark != std::string::npos) {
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

        std::function<void(const RecordedRequest&)> observer;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(recorded);
            observer = m_observer;
        }
        if (observer)
            observer(recorded);

        // Any model's generateContent method is answered, so the model setting can be seen in the path.
        const bool method = request.path.starts_with("/v1beta/models/") && request.path.ends_with(":generateContent");
        if (request.method != "POST" || !method) {
            response.status = 404;
            response.set_content("no such method", "text/plain");
            return;
        }
        const FakeReply reply = nextReply();
        if (!waitFor(reply.delayMs))
            return;
        response.status = reply.status;
        if (reply.bodyDelayMs <= 0) {
            response.set_content(reply.body, reply.contentType);
            return;
        }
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

void FakeGemini::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string FakeGemini::url() const
{
    return "http://" + m_host + ":" + std::to_string(m_port);
}

void FakeGemini::setReplies(std::vector<FakeReply> replies)
{
    std::lock_guard lock(m_mutex);
    m_replies = std::move(replies);
    m_nextReply = 0;
}

std::vector<RecordedRequest> FakeGemini::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void FakeGemini::onRequest(std::function<void(const RecordedRequest&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

FakeReply FakeGemini::nextReply()
{
    std::lock_guard lock(m_mutex);
    if (m_replies.empty())
        return FakeReply { .status = 500, .body = "no reply scripted", .contentType = "text/plain" };
    const FakeReply& reply = m_replies[std::min(m_nextReply, m_replies.size() - 1)];
    ++m_nextReply;
    return reply;
}

bool FakeGemini::waitFor(int ms)
{
    std::unique_lock lock(m_mutex);
    if (ms > 0)
        m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
    return !m_stopping;
}

} // namespace kestrova::fakes
