#include "fakes/fake_openai.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>

namespace kestrova::fakes {

namespace {

bool isPseudoHeader(std::string_view name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

void answer(httplib::Response& response, const FakeReply& reply)
{
    response.status = reply.status;
    response.set_content(reply.body, reply.contentType);
}

} // namespace

FakeReply chatReply(std::string_view text, std::string_view finishReason)
{
    Json message = Json::object();
    message["role"] = "assistant";
    message["content"] = std::string(text);
    Json choice = Json::object();
    choice["index"] = 0;
    choice["message"] = message;
    choice["finish_reason"] = std::string(finishReason);
    Json body = Json::object();
    body["id"] = "chatcmpl-fake";
    body["object"] = "chat.completion";
    body["choices"] = Json::array({ choice });
    return FakeReply { .status = 200, .body = dumpJson(body) };
}

FakeReply asChatReply(FakeReply reply)
{
    try {
        const Json json = Json::parse(reply.body);
        const Json& candidate = json.at("candidates").at(0);
        const std::string text = candidate.at("content").at("parts").at(0).at("text").get<std::string>();
        const std::string reason = candidate.value("finishReason", std::string("STOP"));
        FakeReply chat = chatReply(text, reason == "MAX_TOKENS" ? "length" : "stop");
        chat.status = reply.status;
        chat.delayMs = reply.delayMs;
        chat.bodyDelayMs = reply.bodyDelayMs;
        chat.headers = reply.headers;
        return chat;
    } catch (const Json::exception&) {
        return reply;
    }
}

FakeReply modelsReply(const std::vector<std::string>& ids)
{
    Json data = Json::array();
    for (const auto& id : ids)
        data.push_back(Json { { "id", id }, { "object", "model" }, { "owned_by", "fake" } });
    return FakeReply { .status = 200, .body = dumpJson(Json { { "object", "list" }, { "data", data } }) };
}

FakeOpenAi::FakeOpenAi(std::vector<FakeReply> replies)
    : m_replies(std::move(replies))
    , m_modelsReply(modelsReply({ "fake-model" }))
{
}

FakeOpenAi::~FakeOpenAi()
{
    stop();
}

Status FakeOpenAi::start(const std::string& host)
{
    m_server = std::make_unique<httplib::Server>();
    const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
        RecordedRequest recorded;
        recorded.method = request.method;
        recorded.path = request.path;
        for (const auto& [name, value] : request.params)
            recorded.query += (recorded.query.empty() ? "" : "&") + name + "=" + value;
        for (const auto& [key, value] : request.headers) {
            if (!isPseudoHeader(key))
                recorded.headers.emplace_back(key, value);
        }
        recorded.body = request.body;

        std::function<void(const RecordedRequest&)> observer;
        std::optional<std::string> requiredKey;
        FakeReply models;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(recorded);
            observer = m_observer;
            requiredKey = m_requiredKey;
            models = m_modelsReply;
        }
        if (observer)
            observer(recorded);

        if (requiredKey && recorded.header("Authorization") != "Bearer " + *requiredKey) {
            answer(response, FakeReply { .status = 401,
                                 .body = R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error","code":"invalid_api_key"}})" });
            return;
        }
        const std::string prefix(openAiPrefix);
        if (request.method == "GET" && request.path == prefix + "/models") {
            answer(response, models);
            return;
        }
        if (request.method != "POST" || request.path != prefix + "/chat/completions") {
            answer(response, FakeReply { .status = 404, .body = R"({"error":{"message":"no such route"}})" });
            return;
        }
        const FakeReply reply = nextReply();
        if (!waitFor(reply.delayMs))
            return;
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            response.set_header(name, value);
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
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {};
}

void FakeOpenAi::stop()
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

std::string FakeOpenAi::baseUrl() const
{
    return "http://" + m_host + ":" + std::to_string(m_port) + std::string(openAiPrefix);
}

void FakeOpenAi::setReplies(std::vector<FakeReply> replies)
{
    std::lock_guard lock(m_mutex);
    m_replies = std::move(replies);
    m_nextReply = 0;
}

void FakeOpenAi::setModelsReply(FakeReply reply)
{
    std::lock_guard lock(m_mutex);
    m_modelsReply = std::move(reply);
}

void FakeOpenAi::requireKey(std::optional<std::string> key)
{
    std::lock_guard lock(m_mutex);
    m_requiredKey = std::move(key);
}

std::vector<RecordedRequest> FakeOpenAi::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void FakeOpenAi::onRequest(std::function<void(const RecordedRequest&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

FakeReply FakeOpenAi::nextReply()
{
    std::lock_guard lock(m_mutex);
    if (m_replies.empty())
        return FakeReply { .status = 500, .body = "no reply scripted", .contentType = "text/plain" };
    const FakeReply& reply = m_replies[std::min(m_nextReply, m_replies.size() - 1)];
    ++m_nextReply;
    return reply;
}

bool FakeOpenAi::waitFor(int ms)
{
    std::unique_lock lock(m_mutex);
    if (ms > 0)
        m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
    return !m_stopping;
}

} // namespace kestrova::fakes
