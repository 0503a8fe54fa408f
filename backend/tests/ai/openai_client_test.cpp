/*
 * Tests OpenAiClient against a local fake chat-completions server, along with retryAfterSeconds
 * and the makeAiClient factory. Each test queues replies on the fake, or builds a new fake already
 * loaded with them, then calls Complete or ListModels and compares one flattened outcome string
 * and the recorded requests. As in the Gemini tests, the fixture's pause callback records
 * requested waits under a mutex instead of sleeping. The cases cover the request shape and key
 * handling, error-text mapping by status, Retry-After waits, network failures, the size cap,
 * settings checks and model listing.
 */
#include "ai/openai/openai_client.hpp"
#include "ai/provider.hpp"
#include "ai/gemini_client.hpp"
#include "fakes/fake_openai.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

using namespace kestrova;
using namespace std::chrono_literals;
using ai::OpenAiClient;
using fakes::FakeOpenAi;
using fakes::FakeReply;
using fakes::chatReply;

namespace {

const std::string testKey = "sk-test-0123456789abcdefghijklmnop";
const std::string rateLimitText = "rate limit exceeded after 5 attempts — please try again in a few minutes";

FakeReply reply(int status, std::string body, std::string contentType = "application/json")
{
    return FakeReply { .status = status, .body = std::move(body), .contentType = std::move(contentType) };
}

// Builds an error body in the chat API's form, with a message and a type, serialised by dumpJson.
FakeReply errorReply(int status, std::string_view message)
{
    return reply(status, dumpJson(Json { { "error", { { "message", std::string(message) }, { "type", "api_error" } } } }));
}

class OpenAiClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = std::make_unique<FakeOpenAi>();
        ASSERT_TRUE(fake->start());
    }

    // A slash is appended to the fake's base URL. Since the recorded path is still
    // /v1/chat/completions, this shows the client trims the trailing slash.
    OpenAiClient client(std::string key = testKey, std::chrono::milliseconds timeout = 10s, std::string model = "llama3.2")
    {
        return OpenAiClient(std::move(key),
            OpenAiClient::Options {
                .baseUrl = fake->baseUrl() + "/",
                .model = std::move(model),
                .timeout = timeout,
                .pause = [this](std::chrono::seconds pause) {
                    std::lock_guard lock(pausesMutex);
                    pauses.push_back(pause);
                },
            });
    }

    std::unique_ptr<FakeOpenAi> fake;
    std::mutex pausesMutex;
    std::vector<std::chrono::seconds> pauses;
};

std::string outcome(const Result<ai::ModelReply>& result)
{
    // Flattens a success into "text=… reason=…" so that successes and failures can both be checked
    // with one string comparison.
    return result ? "text=" + result->text + " reason=" + result->finishReason : result.error().text;
}

} // namespace

TEST_F(OpenAiClientTest, SendsOneUserMessageWithTheKeyAsBearerOnly)
{
    struct Case {
        const char* what;
        std::string key;
        std::string authorization;
    };
    const Case cases[] = {
        { "with a key", testKey, "Bearer " + testKey },
        { "a local server without key", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake is rebuilt per case with the reply already loaded, so each case sees exactly
        // one recorded request.
        fake = std::make_unique<FakeOpenAi>(std::vector { chatReply("\\documentclass{article}") });
        ASSERT_TRUE(fake->start());
        const auto result = client(c.key).Complete("Write \"my\" CV — é");
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(result->text, "\\documentclass{article}");
        EXPECT_EQ(result->finishReason, "stop");

        const auto requests = fake->requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, "/v1/chat/completions");
        EXPECT_EQ(requests[0].header("Authorization"), c.authorization);
        EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
        // No temperature: the server's own default applies.
        EXPECT_EQ(requests[0].body,
            R"({"model":"llama3.2","messages":[{"role":"user","content":"Write \"my\" CV — é"}],"stream":false})");
        // The key may appear only in the Authorization header; an empty key sends no Authorization
        // header at all.
        for (const auto& [name, value] : requests[0].headers) {
            if (!c.key.empty() && name != "Authorization") {
                EXPECT_EQ(value.find(c.key), std::string::npos) << name;
            }
        }
    }
}

TEST_F(OpenAiClientTest, AnswersThatEndTheCallAtOnce)
{
    const std::string base = fake->baseUrl();
    struct Case {
        const char* what;
        std::string key;
        FakeReply reply;
        std::string expected;
    };
    // The finish reason "length" is reported as MAX_TOKENS, and other reasons pass through
    // unchanged. 401 and 403 both mean a refused key, unless no key was sent, in which case the
    // text asks for one. A 404 names the model and the base URL. Statuses of 500 and above become
    // server errors, with the server's message or trimmed plain body in parentheses, or nothing
    // when the body is empty. Other statuses, including a redirect that is not followed, give the
    // HTTP error form. A key quoted back by the server is masked as ***.
    const Case cases[] = {
        { "finished", testKey, chatReply("doc", "stop"), "text=doc reason=stop" },
        { "cut by the output limit", testKey, chatReply("\\begin{doc", "length"), "text=\\begin{doc reason=MAX_TOKENS" },
        { "no finish reason", testKey, reply(200, R"({"choices":[{"message":{"content":"doc"}}]})"), "text=doc reason=" },
        { "refused key", testKey, errorReply(401, "Incorrect API key provided"),
            "AI engine API error [401]: the server refused the API key — check it in the Settings tab (Incorrect API key provided)" },
        { "forbidden", testKey, errorReply(403, "no access"),
            "AI engine API error [403]: the server refused the API key — check it in the Settings tab (no access)" },
        { "key wanted", "", errorReply(401, "missing key"),
            "AI engine API error [401]: the server asks for an API key — enter it in the Settings tab (missing key)" },
        { "unknown model", testKey, errorReply(404, "model \"llama3.2\" not found, try pulling it first"),
            "AI engine API error [404]: model \"llama3.2\" not found at " + base
                + " — choose one the server lists in the Settings tab (model \"llama3.2\" not found, try pulling it first)" },
        { "server fault", testKey, errorReply(500, "out of memory"), "AI engine server error [500] (out of memory)" },
        { "gateway with a plain body", testKey, reply(502, "Bad Gateway\n", "text/plain"), "AI engine server error [502] (Bad Gateway)" },
        { "server fault without body", testKey, reply(503, ""), "AI engine server error [503]" },
        { "plain error string", testKey, reply(400, R"({"error":"prompt too long"})"), "AI engine HTTP error 400: prompt too long" },
        { "redirect is not followed", testKey, reply(302, "moved"), "AI engine HTTP error 302: moved" },
        { "no choices", testKey, reply(200, R"({"choices":[]})"), "empty AI engine response — model returned no choices" },
        { "choice without text", testKey, reply(200, R"({"choices":[{"message":{"content":null}}]})"),
            "empty AI engine response — the first choice's message has no text" },
        { "an answer that is not an object", testKey, reply(200, "[1]"),
            "failed to deserialize AI engine response: the answer is not a JSON object" },
        { "key quoted back by the server", testKey, errorReply(500, "bad key " + testKey), "AI engine server error [500] (bad key ***)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake->setReplies({ c.reply });
        const auto before = fake->requests().size();
        EXPECT_EQ(outcome(client(c.key).Complete("prompt")), c.expected);
        EXPECT_EQ(fake->requests().size(), before + 1);
    }
    // None of these answers is a rate limit, so no case paused.
    EXPECT_TRUE(pauses.empty());
}

TEST_F(OpenAiClientTest, UnreadableAnswerNamesTheDecodingFailure)
{
    fake->setReplies({ reply(200, "not json", "text/plain") });
    const auto result = client().Complete("prompt");
    ASSERT_FALSE(result);
    // A body that is not JSON fails with the JSON library's parse_error text after the prefix.
    EXPECT_TRUE(result.error().text.starts_with("failed to deserialize AI engine response: [json.exception.parse_error"))
        << result.error().text;
}

TEST_F(OpenAiClientTest, RateLimitsAreWaitedOutAsTheServerAsks)
{
    struct Case {
        const char* what;
        std::vector<FakeReply> replies;
        std::vector<std::chrono::seconds> pauses;
        std::string expected;
    };
    // Builds a 429 with an optional Retry-After header, so a case can have the header with a value
    // or leave it out.
    auto limited = [](std::optional<std::string> retryAfter) {
        FakeReply answer = errorReply(429, "slow down");
        if (retryAfter)
            answer.headers.emplace_back("Retry-After", *retryAfter);
        return answer;
    };
    // Whole seconds in Retry-After are used as given, including 0, and 86400 is capped at 600 s.
    // An HTTP date is not read and falls back to the schedule of 45 s plus 10 s per attempt. With
    // no header, five requests are made and the client pauses only between them: four pauses of
    // 45, 55, 65 and 75 s.
    const Case cases[] = {
        { "Retry-After in seconds", { limited("3"), limited("0"), chatReply("doc") }, { 3s, 0s }, "text=doc reason=stop" },
        { "a huge Retry-After is bounded", { limited("86400"), chatReply("doc") }, { 600s }, "text=doc reason=stop" },
        { "a date falls back to the usual waits", { limited("Wed, 21 Oct 2015 07:28:00 GMT"), chatReply("doc") }, { 45s },
            "text=doc reason=stop" },
        { "five limits give up", { limited(std::nullopt) }, { 45s, 55s, 65s, 75s }, rateLimitText },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pauses.clear();
        fake = std::make_unique<FakeOpenAi>(c.replies);
        ASSERT_TRUE(fake->start());
        EXPECT_EQ(outcome(client().Complete("prompt")), c.expected);
        EXPECT_EQ(pauses, c.pauses);
        // Each pause is followed by one more request, so the request count is always one more than
        // the pause count.
        EXPECT_EQ(fake->requests().size(), c.pauses.size() + 1);
    }
}

TEST_F(OpenAiClientTest, NetworkFailuresQuoteTheAddress)
{
    // The reply is held back 5 s against a 300 ms time-out.
    FakeReply hanging = chatReply("late");
    hanging.delayMs = 5000;
    fake->setReplies({ hanging });
    const auto timedOut = client(testKey, 300ms).Complete("prompt");
    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(timedOut.error().text.starts_with(
        "network error calling AI engine: Post \"" + fake->baseUrl() + "/chat/completions\": Operation timed out"))
        << timedOut.error().text;

    // Port 1 on the loopback address has no listener, so the connection fails. The quoted address
    // still must not contain the key.
    const OpenAiClient unreachable(testKey, { .baseUrl = "http://127.0.0.1:1/v1", .model = "m", .pause = {} });
    const auto refused = unreachable.Complete("prompt");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().text.starts_with("network error calling AI engine: Post \"http://127.0.0.1:1/v1/chat/completions\": "))
        << refused.error().text;
    EXPECT_EQ(refused.error().text.find(testKey), std::string::npos);
}

TEST_F(OpenAiClientTest, ReplyLargerThanTheCapIsRefused)
{
    // A text of 16 MiB plus 10 bytes makes the JSON body larger than the cap.
    fake->setReplies({ chatReply(std::string((16u << 20) + 10, 'a')) });
    EXPECT_EQ(outcome(client().Complete("prompt")), "failed to read AI engine response: the reply is larger than 16 MiB");
}

TEST_F(OpenAiClientTest, MissingSettingsFailWithoutSendingAnything)
{
    struct Case {
        const char* what;
        std::string base;
        std::string model;
        std::string expected;
    };
    // These settings are checked before anything is sent. A model of only spaces counts as
    // missing, and a scheme other than http or https is refused, with the given URL quoted.
    const Case cases[] = {
        { "no base URL", "", "m", "AI engine address missing — set the base URL in the Settings tab" },
        { "no model", "http://127.0.0.1:9/v1", " ", "model missing — choose a model in the Settings tab" },
        { "not http", "ftp://127.0.0.1/v1", "m", "the base URL must begin with http:// or https://: \"ftp://127.0.0.1/v1\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OpenAiClient bad(testKey, { .baseUrl = c.base, .model = c.model, .pause = {} });
        EXPECT_EQ(outcome(bad.Complete("prompt")), c.expected);
    }
}

TEST_F(OpenAiClientTest, ListsTheServersModels)
{
    // The model ids are taken from the reply in the order the server lists them.
    fake->setModelsReply(fakes::modelsReply({ "llama3.2", "qwen2.5-coder:7b" }));
    const auto models = client().ListModels();
    ASSERT_TRUE(models) << models.error().text;
    EXPECT_EQ(*models, (std::vector<std::string> { "llama3.2", "qwen2.5-coder:7b" }));
    ASSERT_EQ(fake->requests().size(), 1u);
    EXPECT_EQ(fake->requests()[0].method, "GET");
    EXPECT_EQ(fake->requests()[0].path, "/v1/models");

    struct Case {
        const char* what;
        FakeReply reply;
        std::string expected;
    };
    // A 404 here names the models address built from the base URL. A reply without a "data" list
    // fails with its own deserialize text.
    const Case failures[] = {
        { "no such route", errorReply(404, "not found"),
            "AI engine API error [404]: no models list at " + fake->baseUrl() + "/models — check the base URL (not found)" },
        { "refused key", errorReply(401, "bad key"),
            "AI engine API error [401]: the server refused the API key — check it in the Settings tab (bad key)" },
        { "not a list", reply(200, R"({"models":[]})"), "failed to deserialize the models list: no \"data\" list" },
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        fake->setModelsReply(c.reply);
        const auto listed = client().ListModels();
        EXPECT_EQ(listed ? std::string("(success)") : listed.error().text, c.expected);
    }
}

TEST(RetryAfterTest, ReadsWholeSecondsOnly)
{
    struct Case {
        const char* value;
        std::optional<std::chrono::seconds> expected;
    };
    // Only a whole, non-negative number of seconds is read, and surrounding spaces are allowed.
    // Values above 600 are capped, so "601" gives 600 s. Negative values, fractions, empty text
    // and HTTP dates give no value.
    const Case cases[] = {
        { "0", 0s }, { " 12 ", 12s }, { "601", 600s }, { "-1", std::nullopt }, { "1.5", std::nullopt },
        { "", std::nullopt }, { "Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ai::retryAfterSeconds(c.value), c.expected);
    }
}

TEST(ProviderTest, ClientIsBuiltOnlyForAConfiguredProvider)
{
    using ai::Provider;
    struct Case {
        const char* what;
        ai::ProviderConfig config;
        std::string key;
        bool built;
    };
    // A default config selects Gemini, which needs a key. The OpenAI-compatible provider needs a
    // base URL that is not blank but works without a key.
    const Case cases[] = {
        { "Gemini with a key", {}, testKey, true },
        { "Gemini without key", {}, "", false },
        { "local server without key", { .provider = Provider::OpenAiCompatible, .baseUrl = "http://127.0.0.1:11434/v1" }, "", true },
        { "server without base URL", { .provider = Provider::OpenAiCompatible, .baseUrl = "  " }, testKey, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ai::makeAiClient(c.config, c.key) != nullptr, c.built);
    }
    // The cast confirms the factory built a GeminiClient, and the base URL check shows that
    // geminiModel becomes the method path.
    const auto gemini = std::dynamic_pointer_cast<const ai::GeminiClient>(
        ai::makeAiClient({ .geminiModel = "gemini-2.5-pro" }, testKey));
    ASSERT_NE(gemini, nullptr);
    EXPECT_TRUE(gemini->baseURL().ends_with("/v1beta/models/gemini-2.5-pro:generateContent")) << gemini->baseURL();
}
