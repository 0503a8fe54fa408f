/*
 * Builds chat-completion replies and the fake OpenAI-compatible server. asChatReply converts
 * replies in the generateContent form into the chat form. FakeOpenAi handles the key check, the
 * model list and unknown routes itself in fixedAnswer, and leaves chat completions to the scripted
 * queue. Its settings can change while server threads answer, so they sit behind their own mutex.
 */
#include "fakes/fake_openai.hpp"

namespace kestrova::fakes {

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
    // A body that is not a parsable candidate, such as a plain-text 500, throws here, and that
    // reply goes out unchanged.
    try {
        const Json json = Json::parse(reply.body);
        const Json& candidate = json.at("candidates").at(0);
        const std::string text = candidate.at("content").at("parts").at(0).at("text").get<std::string>();
        const std::string reason = candidate.value("finishReason", std::string("STOP"));
        // Only MAX_TOKENS maps to length; STOP, any other reason and a missing one all become
        // stop.
        FakeReply chat = chatReply(text, reason == "MAX_TOKENS" ? "length" : "stop");
        // The converted reply keeps the original's status, delays and headers, but takes its
        // content type from chatReply.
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
    : ScriptedServer(std::move(replies))
    , m_modelsReply(modelsReply({ "fake-model" }))
{
}

FakeOpenAi::~FakeOpenAi()
{
    stop();
}

std::optional<FakeReply> FakeOpenAi::fixedAnswer(const RecordedRequest& request)
{
    std::optional<std::string> requiredKey;
    FakeReply models;
    {
        // Both settings are copied under the lock, so a test thread may call requireKey or
        // setModelsReply while a request is being answered.
        std::lock_guard lock(m_settingsMutex);
        requiredKey = m_requiredKey;
        models = m_modelsReply;
    }
    // The key is checked first, so a models request or an unknown route also gets a 401 without
    // the bearer key; a missing header compares as empty.
    if (requiredKey && request.header("Authorization") != "Bearer " + *requiredKey)
        return FakeReply { .status = 401,
            .body = R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error","code":"invalid_api_key"}})" };
    const std::string prefix(openAiPrefix);
    if (request.method == "GET" && request.path == prefix + "/models")
        return models;
    if (request.method != "POST" || request.path != prefix + "/chat/completions")
        return FakeReply { .status = 404, .body = R"({"error":{"message":"no such route"}})" };
    return std::nullopt;
}

std::string FakeOpenAi::baseUrl() const
{
    return url() + std::string(openAiPrefix);
}

void FakeOpenAi::setModelsReply(FakeReply reply)
{
    std::lock_guard lock(m_settingsMutex);
    m_modelsReply = std::move(reply);
}

void FakeOpenAi::requireKey(std::optional<std::string> key)
{
    std::lock_guard lock(m_settingsMutex);
    m_requiredKey = std::move(key);
}

} // namespace kestrova::fakes
