/*
 * Exercises a Dispatcher that maps operation names to bound callables, decodes a JSON array text
 * into their arguments and turns each outcome into a Settlement holding a resolved flag and a text
 * payload. Synchronous invoke is checked for every shape of result (plain value, failing Result,
 * empty Status, thrown exception, record) and for argument decoding errors. Asynchronous dispatch
 * is checked for handing settlements to a callback as each call finishes, and for rejecting at
 * once when no task can be started. The events channel is checked for dropping publishes before a
 * sink connects and for staying with a moved dispatcher.
 */
#include "bridge/dispatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

using namespace kestrova;
using bridge::Dispatcher;
using bridge::Settlement;

namespace {

// Binds one operation per return shape the tests need: a plain value, a failing Result, an empty
// Status, a thrown exception, invalid UTF-8 in a value and in an error, a record argument, a
// record result and an int argument; returned by value, so each test works on its own instance.
Dispatcher makeDispatcher()
{
    Dispatcher dispatcher;
    dispatcher.bind("Echo", [](std::string text) { return text; });
    dispatcher.bind("Fail", [](std::string text) -> Result<std::string> { return fail("failed: " + text); });
    dispatcher.bind("Nothing", []() -> Status { return {}; });
    dispatcher.bind("Throw", []() -> std::string { throw std::runtime_error("boom"); });
    dispatcher.bind("Broken", []() -> std::string { return "caf\xE9 \xFF ok"; });
    dispatcher.bind("RejectBadBytes", []() -> Status { return fail("bad \xC3 byte"); });
    dispatcher.bind("PhotoFlag", [](GenerateRequest request) { return request.WithPhoto; });
    dispatcher.bind("Status", []() { return AppStatus { true, false, "abcd" }; });
    dispatcher.bind("Next", [](int number) { return number + 1; });
    return dispatcher;
}

} // namespace

TEST(Dispatcher, AnswersEachShapeOfOperation)
{
    const auto dispatcher = makeDispatcher();
    struct Case {
        const char* op;
        const char* args;
        bool resolved;
        std::string payload;
    };
    // Resolved payloads are JSON text (Echo of "hi" comes back quoted) while rejected payloads are
    // plain message text; an empty Status resolves to null. PhotoFlag shows a missing key reading
    // as false and an unknown key ("extra") ignored. The argument count is checked before decoding
    // and names the operation, decode errors do not. For Next, 4294967296 (2^32) does not fit an
    // int and is refused as out of range rather than wrapped, and 1.5 or "1" are refused as not
    // whole.
    const Case cases[] = {
        { "Echo", R"(["hi"])", true, R"("hi")" },
        { "Fail", R"(["x"])", false, "failed: x" },
        { "Nothing", "[]", true, "null" },
        { "Status", "[]", true, R"({"apiReady":true,"latexReady":false,"apiKeyMask":"abcd","sandboxNote":""})" },
        { "PhotoFlag", R"([{"userData":"x"}])", true, "false" },
        { "PhotoFlag", R"([{"withPhoto":true,"extra":1}])", true, "true" },
        { "Missing", "[]", false, "unknown operation 'Missing'" },
        { "Echo", "[]", false, "Echo: expected 1 argument(s), got 0" },
        { "Echo", R"(["a","b"])", false, "Echo: expected 1 argument(s), got 2" },
        { "Echo", R"([42])", false, "cannot decode arguments: argument 1 must be a string" },
        { "PhotoFlag", R"(["text"])", false, "cannot decode arguments: GenerateRequest must be a JSON object" },
        { "Throw", "[]", false, "Throw failed: boom" },
        { "Next", "[41]", true, "42" },
        { "Next", "[-1]", true, "0" },
        { "Next", "[1.5]", false, "cannot decode arguments: argument 1 must be a whole number" },
        { "Next", R"(["1"])", false, "cannot decode arguments: argument 1 must be a whole number" },
        { "Next", "[4294967296]", false, "cannot decode arguments: argument 1 is out of range" },
    };
    for (const auto& c : cases) {
        // Names the operation and its arguments so a failing row identifies itself.
        SCOPED_TRACE(std::string(c.op) + " " + c.args);
        const auto settlement = dispatcher.invoke(c.op, c.args);
        EXPECT_EQ(settlement.resolved, c.resolved);
        EXPECT_EQ(settlement.payload, c.payload);
    }
}

TEST(Dispatcher, MalformedArgumentTextRejects)
{
    const auto dispatcher = makeDispatcher();
    // Text that is not JSON, an object instead of an array, and an empty string all reject; only a
    // non-empty message is required, not its wording.
    for (const char* args : { "not json", "{\"a\":1}", "" }) {
        SCOPED_TRACE(args);
        const auto settlement = dispatcher.invoke("Echo", args);
        EXPECT_FALSE(settlement.resolved);
        EXPECT_FALSE(settlement.payload.empty());
    }
}

TEST(Dispatcher, InvalidUtf8BecomesReplacementCharacters)
{
    const auto dispatcher = makeDispatcher();
    // Each invalid byte becomes U+FFFD (EF BF BD); in a resolved value the replacement sits inside
    // the JSON string, in a rejection the message text itself is cleaned.
    EXPECT_EQ(dispatcher.invoke("Broken", "[]").payload, "\"caf\xEF\xBF\xBD \xEF\xBF\xBD ok\"");
    EXPECT_EQ(dispatcher.invoke("RejectBadBytes", "[]").payload, "bad \xEF\xBF\xBD byte");
}

// Slow blocks on a shared future until the test releases it, so the test would hang if dispatch
// ran Slow in the calling thread, and Fast's settlement must arrive first.
TEST(Dispatcher, CallsSettleInTheOrderTheyFinish)
{
    Dispatcher dispatcher;
    std::promise<void> releaseSlow;
    auto slowMayFinish = releaseSlow.get_future().share();
    dispatcher.bind("Slow", [slowMayFinish]() -> std::string {
        slowMayFinish.wait();
        return "slow";
    });
    dispatcher.bind("Fast", []() -> std::string { return "fast"; });

    std::mutex lock;
    std::condition_variable settled;
    std::vector<std::string> order;
    // The callback runs on worker threads, so the vector is guarded and every push wakes the
    // waiting test.
    auto record = [&](Settlement s) {
        std::lock_guard guard(lock);
        order.push_back(s.payload);
        settled.notify_all();
    };
    dispatcher.dispatch("Slow", "[]", record);
    dispatcher.dispatch("Fast", "[]", record);
    {
        std::unique_lock guard(lock);
        // Waits until exactly one call has settled before releasing Slow; the 10 second bound
        // turns a hang into a failure.
        ASSERT_TRUE(settled.wait_for(guard, std::chrono::seconds(10), [&] { return order.size() == 1; }));
    }
    releaseSlow.set_value();
    std::unique_lock guard(lock);
    ASSERT_TRUE(settled.wait_for(guard, std::chrono::seconds(10), [&] { return order.size() == 2; }));
    // Payloads are JSON text, hence the quoted strings.
    EXPECT_EQ(order, (std::vector<std::string> { R"("fast")", R"("slow")" }));
}

// A thrown exception and an argument-count error must leave the dispatcher usable for the next
// call.
TEST(Dispatcher, KeepsWorkingAfterFaults)
{
    const auto dispatcher = makeDispatcher();
    EXPECT_FALSE(dispatcher.invoke("Throw", "[]").resolved);
    EXPECT_FALSE(dispatcher.invoke("Echo", "[1,2]").resolved);
    const auto after = dispatcher.invoke("Echo", R"(["still here"])");
    EXPECT_TRUE(after.resolved);
    EXPECT_EQ(after.payload, R"("still here")");
}

TEST(Dispatcher, RejectsWhenNoTaskCanStart)
{
    auto dispatcher = makeDispatcher();
    // Every attempt to start a task throws resource_unavailable_try_again, as when no thread can
    // be created.
    dispatcher.setTaskStarter([](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    std::vector<Settlement> settlements;
    dispatcher.dispatch("Echo", R"(["hi"])", [&](Settlement s) { settlements.push_back(std::move(s)); });
    // The rejection reaches the callback exactly once, before dispatch returns.
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_FALSE(settlements[0].resolved);
    // Only the prefix is checked, since the rest comes from the system error's own text.
    EXPECT_TRUE(settlements[0].payload.starts_with("Echo: cannot start the operation: ")) << settlements[0].payload;
}

TEST(Dispatcher, EventsReachTheConnectedSinkOnly)
{
    auto dispatcher = makeDispatcher();
    // Nothing connected yet: the event is dropped, nothing fails.
    dispatcher.events().publish("early", Json::object());
    std::vector<std::string> delivered;
    dispatcher.events().connect([&delivered](const std::string& name, const std::string& payload) {
        delivered.push_back(name + " " + payload);
    });
    // The payload is dumped as JSON, with the invalid byte in the text replaced by U+FFFD as the
    // expected string shows.
    dispatcher.events().publish("generation-progress", Json { { "stage", "asking" }, { "text", "caf\xE9" } });
    // A moved dispatcher keeps its channel.
    Dispatcher moved = std::move(dispatcher);
    moved.events().publish("later", Json(nullptr));
    // "early" is absent: nothing was connected when it was published.
    EXPECT_EQ(delivered,
        (std::vector<std::string> { "generation-progress {\"stage\":\"asking\",\"text\":\"caf\uFFFD\"}", "later null" }));
}
