/*
 * Tests GeminiClient against a local fake Gemini server that records each request and serves
 * canned replies. Each test loads replies into the fake, calls GenerateLatex or Complete, and
 * checks the returned text or error text, the requests the fake recorded, and the pauses the
 * client asked for. The fixture's pause callback records the requested waits instead of sleeping,
 * so retry schedules can be checked at full speed. The cases cover request shape, reply parsing,
 * rate-limit retries and quota advice, time-outs, address and model selection, concurrent use and
 * reply size caps.
 */
#include "ai/gemini_client.hpp"
#include "fakes/fake_gemini.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using namespace kestrova;
using namespace std::chrono_literals;
using ai::GeminiClient;
using fakes::FakeGemini;
using fakes::FakeReply;
using fakes::candidateReply;

namespace {

const std::string testKey = "AIzaSyTest-Key_0123456789abcdefghijk";
// The exact path the fake serves, so tests can compare the requested path and the quoted addresses
// in error texts against it.
const std::string methodPath(fakes::geminiMethodPath);
const std::string document = "\\documentclass{article}\n\\begin{document}\nJane Doe\n\\end{document}";
// The final error after the retry budget is spent, shared by the rate-limit tests.
const std::string rateLimitText = "rate limit exceeded after 5 attempts — please try again in a few minutes";

// Builds a canned reply with a status and raw body; the content type defaults to JSON, and tests
// override it only for HTML error pages.
FakeReply reply(int status, std::string body, std::string contentType = "application/json")
{
    return FakeReply { .status = status, .body = std::move(body), .contentType = std::move(contentType) };
}

class GeminiClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Network error texts quote the address, port included, and any text
        // holding "429" counts as a rate limit; a port like 34291 would turn a
        // time-out into retries.
        do {
            fake = std::make_unique<FakeGemini>();
            ASSERT_TRUE(fake->start());
        } while (std::to_string(fake->port()).find("429") != std::string::npos);
    }

    // Builds a fresh client aimed at the fake for each call. The pause callback only records the
    // wait under the mutex, because several threads may call it at once in the concurrency test.
    GeminiClient client(std::string key = testKey, std::chrono::milliseconds timeout = 10s)
    {
        return GeminiClient(std::move(key),
            GeminiClient::Options {
                .serviceUrl = fake->url(),
                .timeout = timeout,
                .pause = [this](std::chrono::seconds pause) {
                    std::lock_guard lock(pausesMutex);
                    pauses.push_back(pause);
                },
            });
    }

    // Replaces the fake's queued replies and runs one GenerateLatex with a newly built client, so
    // no state on the client side carries from one generate call to the next.
    Result<std::string> generate(std::vector<FakeReply> replies, std::string_view prompt = "Fill the template")
    {
        fake->setReplies(std::move(replies));
        return client().GenerateLatex(prompt);
    }

    // Held by pointer so SetUp can discard a server whose port contains "429" and start another.
    std::unique_ptr<FakeGemini> fake;
    std::mutex pausesMutex;
    std::vector<std::chrono::seconds> pauses;
};

std::string errorText(const Result<std::string>& result)
{
    // Turns an unexpected success into a marked string, so a failed comparison shows the document
    // instead of reading error() from a successful result.
    return result ? "(success: " + *result + ")" : result.error().text;
}

} // namespace

TEST_F(GeminiClientTest, EmptyKeyFailsWithoutSendingAnything)
{
    // A valid reply is queued so that, if a request were sent, it would succeed and the empty
    // request list check would fail.
    fake->setReplies({ candidateReply(document) });
    const auto result = client("").GenerateLatex("prompt");
    EXPECT_EQ(errorText(result), "API key missing — configure it in the Settings tab");
    EXPECT_TRUE(fake->requests().empty());
    EXPECT_TRUE(pauses.empty());
}

TEST_F(GeminiClientTest, SendsOnePostWithTheKeyInAHeaderAndTheCompactBody)
{
    // The prompt holds a quote, a newline, a tab and non-ASCII text, so the body check covers JSON
    // escaping of each.
    const auto result = generate({ candidateReply(document) }, "Write \"my\" CV\n\tplease — é");
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(*result, document);

    const auto requests = fake->requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, methodPath);
    EXPECT_EQ(request.query, "");
    EXPECT_EQ(request.header("x-goog-api-key"), testKey);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "");
    EXPECT_EQ(request.body, R"({"contents":[{"parts":[{"text":"Write \"my\" CV\n\tplease — é"}]}]})");
}

TEST_F(GeminiClientTest, InvalidUtf8InThePromptArrivesAsReplacementCharacters)
{
    // The literal is split so the hex escape \xFF does not absorb the hex letter b that follows
    // it.
    const auto result = generate({ candidateReply(document) }, "a\xFF" "b\xE2\x82|\xC3\xA9");
    ASSERT_TRUE(result) << result.error().text;
    const auto requests = fake->requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json body = Json::parse(requests.front().body);
    // Bad bytes are replaced with U+FFFD before the JSON is built, and the valid two-byte sequence
    // at the end survives intact.
    EXPECT_EQ(body["contents"][0]["parts"][0]["text"], "a\uFFFD" "b\uFFFD\uFFFD|\u00E9");
}

TEST_F(GeminiClientTest, CompleteGivesTheWholeReplyWithItsFinishReason)
{
    // A reply cut off inside a code fence: Complete must return it verbatim, without the fence
    // stripping that GenerateLatex does.
    const std::string text = "Sure:\n```latex\n" + document.substr(0, 30);
    struct Case {
        std::string given;
        std::string expected;
    };
    // The finish reason is passed through unchanged, and a missing reason gives an empty string.
    for (const auto& c : { Case { "MAX_TOKENS", "MAX_TOKENS" }, Case { "STOP", "STOP" }, Case { "", "" } }) {
        SCOPED_TRACE(c.given);
        fake->setReplies({ candidateReply(text, c.given) });
        const auto reply = client().Complete("Fill the template");
        ASSERT_TRUE(reply) << reply.error().text;
        EXPECT_EQ(reply->text, text);
        EXPECT_EQ(reply->finishReason, c.expected);
    }
}

// Each case queues a second reply that would succeed, so one recorded request per case proves no
// retry happened.
TEST_F(GeminiClientTest, AnswersThatEndTheCallAtOnce)
{
    struct Case {
        const char* what;
        FakeReply reply;
        // The document on success, otherwise the error text.
        std::optional<std::string> document;
        std::string error;
    };
    // Shape problems in a 200 that leave no usable first part all give this text, while type
    // errors give the deserialize prefix naming the JSON path.
    const std::string emptyText = "empty AI engine response — model returned no candidates";
    const std::string deserialize = "failed to deserialize AI engine response: ";
    const std::string html = "<html><body><h1>502 Bad Gateway</h1></body></html>";
    // Only the first candidate's first part is read for text, yet every candidate is type-checked:
    // a wrong type in candidates[1] still fails. An error object that parses gives "[code status]:
    // message"; an empty one gives "[0 ]: ". A null error or one with a non-integer code falls
    // back to the raw body after the HTTP status.
    const Case cases[] = {
        { "fenced reply", candidateReply("Sure!\n```latex\n" + document + "\n```\nGood luck."), document, "" },
        { "first part without text is an empty success",
            reply(200, R"({"candidates":[{"content":{"parts":[{}]},"finishReason":"MAX_TOKENS"}]})"), "", "" },
        { "null members are empty",
            reply(200, R"({"candidates":[{"content":{"parts":[{"text":null}]},"finishReason":null}],"error":null})"), "", "" },
        { "unknown members and an error object in a 200 are ignored",
            reply(200, R"({"candidates":[{"content":{"parts":[{"text":"x","thought":false}]},"index":0}],)"
                        R"("usageMetadata":{"totalTokenCount":3},"error":{"code":500,"message":"m","status":"S"}})"),
            "x", "" },
        { "invalid UTF-8 inside a string is read as U+FFFD", reply(200, "{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"a\xFF\"}]}}]}"),
            "a\uFFFD", "" },
        { "empty candidates", reply(200, R"({"candidates":[]})"), std::nullopt, emptyText },
        { "no candidates member", reply(200, "{}"), std::nullopt, emptyText },
        { "body null", reply(200, "null"), std::nullopt, emptyText },
        { "first candidate without parts while a later one has text",
            reply(200, R"({"candidates":[{"content":{"parts":[]}},{"content":{"parts":[{"text":"late"}]}}]})"),
            std::nullopt, emptyText },
        { "first candidate without content", reply(200, R"({"candidates":[{"finishReason":"SAFETY"}]})"),
            std::nullopt, emptyText },
        { "candidates of the wrong type", reply(200, R"({"candidates":"none"})"), std::nullopt,
            deserialize + "\"candidates\" is string, expected array" },
        { "text of the wrong type", reply(200, R"({"candidates":[{"content":{"parts":[{"text":42}]}}]})"),
            std::nullopt, deserialize + "\"candidates[0].content.parts[0].text\" is number, expected string" },
        { "a later candidate of the wrong type",
            reply(200, R"({"candidates":[{"content":{"parts":[{"text":"a"}]}},{"content":[]}]})"),
            std::nullopt, deserialize + "\"candidates[1].content\" is array, expected object" },
        { "finishReason of the wrong type",
            reply(200, R"({"candidates":[{"content":{"parts":[{"text":"a"}]},"finishReason":1}]})"),
            std::nullopt, deserialize + "\"candidates[0].finishReason\" is number, expected string" },
        { "error member of the wrong type in a 200",
            reply(200, R"({"candidates":[{"content":{"parts":[{"text":"a"}]}}],"error":"x"})"),
            std::nullopt, deserialize + "\"error\" is string, expected object" },
        { "body that is a list", reply(200, "[]"), std::nullopt, deserialize + "the body is array, expected object" },
        { "500 with a JSON error object",
            reply(500, R"({"error":{"code":500,"message":"An internal error has occurred.","status":"INTERNAL"}})"),
            std::nullopt, "AI engine API error [500 INTERNAL]: An internal error has occurred." },
        { "400 for a bad key",
            reply(400, R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.",)"
                        R"("status":"INVALID_ARGUMENT","details":[{"reason":"API_KEY_INVALID"}]}})"),
            std::nullopt, "AI engine API error [400 INVALID_ARGUMENT]: API key not valid. Please pass a valid API key." },
        { "an empty error object", reply(404, R"({"error":{}})"), std::nullopt, "AI engine API error [0 ]: " },
        { "500 with an HTML page", reply(500, html, "text/html"), std::nullopt, "AI engine HTTP error 500: " + html },
        { "502 with an empty body", reply(502, ""), std::nullopt, "AI engine HTTP error 502: " },
        { "error null", reply(400, R"({"error":null})"), std::nullopt, R"(AI engine HTTP error 400: {"error":null})" },
        { "error code of the wrong type", reply(403, R"({"error":{"code":"403","status":"PERMISSION_DENIED"}})"),
            std::nullopt, R"(AI engine HTTP error 403: {"error":{"code":"403","status":"PERMISSION_DENIED"}})" },
        { "error code that is not an integer", reply(400, R"({"error":{"code":400.5}})"),
            std::nullopt, R"(AI engine HTTP error 400: {"error":{"code":400.5}})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake is shared across the loop and keeps every request, so the count is taken before
        // each case and compared after it.
        const std::size_t before = fake->requests().size();
        const auto result = generate({ c.reply, candidateReply("never reached") });
        if (c.document) {
            ASSERT_TRUE(result) << result.error().text;
            EXPECT_EQ(*result, *c.document);
        } else {
            EXPECT_EQ(errorText(result), c.error);
        }
        EXPECT_EQ(fake->requests().size(), before + 1);
        EXPECT_TRUE(pauses.empty());
    }
}

// With no advice in the body, the wait starts at 45 s and grows by 10 s each attempt: 45, 55, 65,
// 75, 85.
TEST_F(GeminiClientTest, FiveRateLimitsPauseOnTheScheduleThenGiveUp)
{
    // One queued 429 is enough: the test expects the fake to answer all five attempts with it.
    const auto result = generate({ reply(429, "") });
    EXPECT_EQ(errorText(result), rateLimitText);
    EXPECT_EQ(pauses, (std::vector<std::chrono::seconds> { 45s, 55s, 65s, 75s, 85s }));
    const auto requests = fake->requests();
    ASSERT_EQ(requests.size(), 5u);
    // Every retry resends the same body as the first attempt.
    for (const auto& request : requests)
        EXPECT_EQ(request.body, requests.front().body);

    // Nothing carries over: the next call starts again at attempt one.
    pauses.clear();
    const auto next = generate({ reply(429, ""), candidateReply(document) });
    ASSERT_TRUE(next) << next.error().text;
    EXPECT_EQ(pauses, (std::vector<std::chrono::seconds> { 45s }));
}

// A 429 body in the form Google sends: the quota that ran out and the advised wait.
std::string quotaBody(std::string_view quotaId, std::string_view retryDelay)
{
    // Builds the details list: a QuotaFailure naming quotaId, followed by a RetryInfo only when
    // retryDelay is not empty. For example, ("…PerMinute…", "17s") gives both entries, while ("…",
    // "") leaves only the QuotaFailure.
    std::string details = R"({"@type":"type.googleapis.com/google.rpc.QuotaFailure","violations":[{"quotaMetric":"generativelanguage.googleapis.com/generate_content_free_tier_requests","quotaId":")"
        + std::string(quotaId) + R"("}]})";
    if (!retryDelay.empty())
        details += R"(,{"@type":"type.googleapis.com/google.rpc.RetryInfo","retryDelay":")" + std::string(retryDelay) + R"("})";
    return R"({"error":{"code":429,"message":"You exceeded your current quota","status":"RESOURCE_EXHAUSTED","details":[)"
        + details + "]}}";
}

TEST_F(GeminiClientTest, RateLimitsWaitAsLongAsTheServiceAdvises)
{
    // An advised delay replaces the schedule. "2.25s" is rounded up to 3 s, "0s" is raised to 1 s,
    // and "86400s" is capped at 300 s. An unreadable delay, a missing RetryInfo, or details that
    // are not a list all fall back to the first scheduled wait of 45 s, and the call still
    // succeeds on the next reply.
    const struct {
        std::string body;
        std::chrono::seconds pause;
    } cases[] = {
        { quotaBody("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", "17s"), 17s },
        { quotaBody("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", "2.25s"), 3s },
        { quotaBody("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", "0s"), 1s },
        // An absurd advice is bounded; one that cannot be read keeps the schedule.
        { quotaBody("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", "86400s"), 300s },
        { quotaBody("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", "soon"), 45s },
        { quotaBody("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", ""), 45s },
        { R"({"error":{"code":429,"details":"not a list"}})", 45s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        pauses.clear();
        const auto result = generate({ reply(429, c.body), candidateReply(document) });
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(pauses, (std::vector<std::chrono::seconds> { c.pause }));
    }

    // The advice holds for every attempt, still five at most.
    pauses.clear();
    // Every attempt advises 7 s, so all five pauses are 7 s instead of the growing schedule.
    const auto exhausted = generate({ reply(429, quotaBody("GenerateRequestsPerMinutePerProjectPerModel-FreeTier", "7s")) });
    EXPECT_EQ(errorText(exhausted), rateLimitText);
    EXPECT_EQ(pauses, (std::vector<std::chrono::seconds>(5, 7s)));
}

// A quota id for a daily limit is not worth retrying within minutes, so the client stops after one
// request and pauses zero times, even though the body advises 40 s.
TEST_F(GeminiClientTest, ASpentDailyQuotaStopsAtOnce)
{
    const std::size_t before = fake->requests().size();
    const auto result = generate({ reply(429, quotaBody("GenerateRequestsPerDayPerProjectPerModel-FreeTier", "40s")),
        candidateReply("never reached") });
    EXPECT_EQ(errorText(result),
        "the daily quota of this API key is used up — it resets at midnight Pacific time; "
        "try again after that, or use another key");
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(fake->requests().size(), before + 1);
}

TEST_F(GeminiClientTest, FailuresMentioningRateLimitsAreRetried)
{
    // Four ways a failure counts as a rate limit: the 429 status, a RESOURCE_EXHAUSTED status on a
    // 503, code 429 inside a 400's error object, and the bare text "429" in an HTML page. Each
    // gets one 45 s pause and then succeeds on the next reply.
    const FakeReply failures[] = {
        reply(429, R"({"error":{"code":429,"message":"Quota exceeded","status":"RESOURCE_EXHAUSTED"}})"),
        reply(503, R"({"error":{"code":503,"message":"Try later","status":"RESOURCE_EXHAUSTED"}})"),
        reply(400, R"({"error":{"code":429,"message":"m","status":"FAILED_PRECONDITION"}})"),
        reply(502, "<html>upstream answered 429</html>", "text/html"),
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.body);
        pauses.clear();
        const std::size_t before = fake->requests().size();
        // The success reply is fenced, so this also checks that GenerateLatex strips the fence
        // after a retry.
        const auto result = generate({ failure, candidateReply("```latex\n" + document + "\n```") });
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(*result, document);
        EXPECT_EQ(pauses, (std::vector<std::chrono::seconds> { 45s }));
        EXPECT_EQ(fake->requests().size(), before + 2);
    }
}

TEST_F(GeminiClientTest, TimeOutBeforeTheAnswerIsANetworkErrorAndNotRetried)
{
    // The reply is held back 5 s against a 500 ms time-out, so no status line arrives before the
    // client gives up.
    fake->setReplies({ FakeReply { .status = 200, .body = "{}", .delayMs = 5000 } });
    const auto result = client(testKey, 500ms).GenerateLatex("prompt");

    // Network errors quote the method and the full request address.
    const std::string prefix = "network error calling AI engine: Post \"" + fake->url() + methodPath + "\": ";
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text.substr(0, prefix.size()), prefix) << result.error().text;
    EXPECT_NE(result.error().text.find("timed out"), std::string::npos) << result.error().text;
    // A time-out is not a rate limit, so exactly one request is made and the client never pauses.
    EXPECT_EQ(fake->requests().size(), 1u);
    EXPECT_TRUE(pauses.empty());
}

TEST_F(GeminiClientTest, TimeOutWhileReadingTheBodyIsAReadFailure)
{
    // Here the headers arrive on time and only the body is late, which gives a read failure
    // instead of a network error.
    fake->setReplies({ FakeReply { .status = 200, .body = R"({"candidates":[]})", .bodyDelayMs = 5000 } });
    const auto result = client(testKey, 500ms).GenerateLatex("prompt");
    const std::string prefix = "failed to read AI engine response: ";
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text.substr(0, prefix.size()), prefix) << result.error().text;
    EXPECT_NE(result.error().text.find("timed out"), std::string::npos) << result.error().text;
    EXPECT_EQ(fake->requests().size(), 1u);
    EXPECT_TRUE(pauses.empty());
}

TEST_F(GeminiClientTest, UnreachableServiceNamesTheAddressButNeverTheKey)
{
    // The expected address has no double slash, because the trailing slash of the service URL is
    // dropped before the method path is added.
    const std::string address = "http://127.0.0.1:1" + methodPath;
    // Port 1 on the loopback address is used as a service nothing listens on. Only one thread runs
    // here, so the pause callback skips the mutex.
    GeminiClient unreachable(testKey, { .serviceUrl = "http://127.0.0.1:1/", .pause = [this](auto pause) { pauses.push_back(pause); } });
    EXPECT_EQ(unreachable.baseURL(), address);

    const auto generated = unreachable.GenerateLatex("prompt");
    // Even an address given with the key in its query is quoted without it.
    const auto direct = unreachable.doRequest(address + "?key=" + testKey, "{}");
    for (const auto* result : { &generated, &direct }) {
        ASSERT_FALSE(*result);
        const std::string& text = result->error().text;
        SCOPED_TRACE(text);
        // rfind with position 0 works as a starts-with check.
        EXPECT_EQ(text.rfind("network error calling AI engine: Post \"" + address + "\": ", 0), 0u);
        EXPECT_EQ(text.find(testKey), std::string::npos);
        EXPECT_EQ(text.find("?key"), std::string::npos);
    }
    EXPECT_TRUE(pauses.empty());
}

TEST_F(GeminiClientTest, RequestsThatCannotBeMadeAreNotSent)
{
    // The unclosed bracket in the host cannot be parsed, so doRequest fails while building the
    // request.
    const auto malformed = client().doRequest("http://[::1", "{}");
    EXPECT_EQ(errorText(malformed).rfind("failed to create HTTP request: parse \"http://[::1\": ", 0), 0u)
        << errorText(malformed);

    // A key with a line break would smuggle a header into the request.
    const auto smuggling = client("key\r\nX-Injected: 1").GenerateLatex("prompt");
    // Neither call reached the fake: the malformed address is not the fake's, and the key check
    // stops the request before it is sent.
    EXPECT_EQ(errorText(smuggling), "failed to create HTTP request: the API key holds a line break or a null byte");
    EXPECT_TRUE(fake->requests().empty());
}

TEST_F(GeminiClientTest, ServiceAddressComesFromTheOptionThenTheSetting)
{
    // The variable is saved and restored at the end so that other tests in the process still see
    // the original value; setenv and unsetenv are the POSIX calls.
    const char* saved = std::getenv("KESTROVA_GEMINI_URL");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    struct Case {
        const char* option;
        const char* setting; // nullptr: unset
        std::string base;
    };
    // A non-empty option wins over the environment setting. An unset or empty setting gives the
    // public endpoint, and a trailing slash on either source is dropped.
    const Case cases[] = {
        { "", nullptr, "https://generativelanguage.googleapis.com" + methodPath },
        { "", "", "https://generativelanguage.googleapis.com" + methodPath },
        { "", "http://127.0.0.1:8089", "http://127.0.0.1:8089" + methodPath },
        { "", "http://127.0.0.1:8089/", "http://127.0.0.1:8089" + methodPath },
        { "https://proxy.example:8443/", "http://127.0.0.1:8089", "https://proxy.example:8443" + methodPath },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " | " + (c.setting ? c.setting : "(unset)"));
        if (c.setting)
            setenv("KESTROVA_GEMINI_URL", c.setting, 1);
        else
            unsetenv("KESTROVA_GEMINI_URL");
        EXPECT_EQ(GeminiClient(testKey, { .serviceUrl = c.option, .pause = {} }).baseURL(), c.base);
    }
    if (previous)
        setenv("KESTROVA_GEMINI_URL", previous->c_str(), 1);
    else
        unsetenv("KESTROVA_GEMINI_URL");
}

TEST_F(GeminiClientTest, TheModelSettingNamesTheMethod)
{
    struct Case {
        const char* model;
        // The path requested, or the error when nothing may be sent.
        std::string expected;
    };
    // An empty model gives the default name. Names with letters, digits, ".", "-" and "_" go into
    // the path unchanged; anything else, such as a path separator or ":", is refused before
    // sending.
    const Case cases[] = {
        { "", "/v1beta/models/gemini-flash-latest:generateContent" },
        { "gemini-2.5-pro", "/v1beta/models/gemini-2.5-pro:generateContent" },
        { "gemini_1.5-flash-001", "/v1beta/models/gemini_1.5-flash-001:generateContent" },
        { "../other", "invalid model name \"../other\" — use letters, digits, \".\", \"-\" and \"_\" only" },
        { "a:b?c", "invalid model name \"a:b?c\" — use letters, digits, \".\", \"-\" and \"_\" only" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        fake->setReplies({ candidateReply(document) });
        const auto before = fake->requests().size();
        const GeminiClient modelClient(testKey, { .serviceUrl = fake->url(), .model = c.model, .pause = {} });
        const auto reply = modelClient.Complete("prompt");
        const auto requests = fake->requests();
        // On refusal the request count must not grow, which shows the name check comes before any
        // network use.
        if (reply) {
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_EQ(requests.back().path, c.expected);
        } else {
            EXPECT_EQ(reply.error().text, c.expected);
            EXPECT_EQ(requests.size(), before);
        }
    }
}

TEST_F(GeminiClientTest, OneClientServesSeveralCallsAtOnce)
{
    // Each answer waits, so the calls overlap on the fake.
    FakeReply slow = candidateReply(document);
    // A 300 ms delay keeps each request open long enough for the four threads to overlap on the
    // fake.
    slow.delayMs = 300;
    fake->setReplies({ slow });
    const GeminiClient shared = client();

    constexpr int callCount = 4;
    // Every slot starts as a failure, so a thread that never stores its result fails the check
    // below. Each thread writes only its own slot, so the vector needs no lock.
    std::vector<Result<std::string>> results(callCount, fail("not run"));
    std::vector<std::thread> threads;
    for (int index = 0; index < callCount; ++index)
        threads.emplace_back([&, index] { results[index] = shared.GenerateLatex("prompt " + std::to_string(index)); });
    for (auto& thread : threads)
        thread.join();

    for (const auto& result : results) {
        ASSERT_TRUE(result) << result.error().text;
        EXPECT_EQ(*result, document);
    }
    // Each call sent its own prompt.
    std::set<std::string> prompts;
    // Comparing prompts as a set checks that no call's body was lost or mixed up with another's,
    // whatever order they arrived in.
    for (const auto& request : fake->requests())
        prompts.insert(Json::parse(request.body)["contents"][0]["parts"][0]["text"].get<std::string>());
    EXPECT_EQ(prompts, (std::set<std::string> { "prompt 0", "prompt 1", "prompt 2", "prompt 3" }));
}

TEST_F(GeminiClientTest, RepliesAreBoundedAndNeverAskedCompressed)
{
    const std::string longMessage(50'000, 'x');
    struct Case {
        const char* name;
        FakeReply answer;
        std::string expectedStart;
        std::size_t maxLength;
    };
    // 17u << 20 is 17 MiB and 20u << 20 is 20 MiB, both over the 16 MiB cap, which also applies to
    // error pages. Under the cap, long error pages and messages are shortened so the whole text
    // stays within about 2,100 characters, with a "more bytes cut]" marker.
    const Case cases[] = {
        { "a body past the cap", reply(200, std::string(17u << 20, ' ')),
            "failed to read AI engine response: the reply is larger than 16 MiB", 200 },
        { "an error page past the cap", reply(500, std::string(20u << 20, '<'), "text/html"),
            "failed to read AI engine response: the reply is larger than 16 MiB", 200 },
        { "a long error page", reply(502, std::string(100'000, '<'), "text/html"),
            "AI engine HTTP error 502: <<<", 2'100 },
        { "a long error message", reply(500, R"({"error":{"code":500,"status":"INTERNAL","message":")" + longMessage + "\"}}"),
            "AI engine API error [500 INTERNAL]: xxx", 2'100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = generate({ c.answer });
        const auto text = errorText(result);
        EXPECT_TRUE(text.starts_with(c.expectedStart)) << text.substr(0, 200);
        EXPECT_LE(text.size(), c.maxLength);
        if (text.size() > 200)
            EXPECT_NE(text.find("more bytes cut]"), std::string::npos) << text.substr(text.size() - 100);
    }
    // No Accept-Encoding header is sent, so the reply arrives uncompressed and the size cap counts
    // the bytes as they come in.
    for (const auto& request : fake->requests())
        EXPECT_EQ(request.header("Accept-Encoding"), "");
}
