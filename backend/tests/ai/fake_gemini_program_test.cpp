// The fake-gemini and fake-openai programs as end-to-end runs use them:
// started as a process, reached over loopback by the real client.

#include "ai/gemini_client.hpp"
#include "ai/openai/openai_client.hpp"
#include "core/file_io.hpp"
#include "core/records.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// The test's environment, passed on unchanged to each spawned fake.
extern char** environ;

using namespace kestrova;
using namespace std::chrono_literals;

namespace {

const std::string key = "AIzaSyProgram-Test-Key-000000000000";
// Ends with a newline: GeminiClient hands it back without one, while OpenAiClient's reply text
// keeps it, as the expectations below show.
const std::string document = "\\documentclass{article}\n\\begin{document}\nFilled\n\\end{document}\n";

// A temporary folder removed at the end of the test.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-fake-XXXXXX").string();
        // mkdtemp replaces the six X characters in the buffer itself, so the pattern must be a
        // writable string.
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// Runs build/fake-gemini (or another fake) and reads the port from its first line.
class FakeProgram {
public:
    // Spawns KESTROVA_BINARY_DIR/<name> with its standard output on a pipe. If the pipe or the
    // spawn fails, firstLine stays empty and m_pid stays 0, which stop and exitStatus treat as
    // nothing to wait for.
    explicit FakeProgram(const std::vector<std::string>& arguments, const std::string& name = "fake-gemini")
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        // The child keeps only the write end, now as its standard output.
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        const std::string program = std::string(KESTROVA_BINARY_DIR) + "/" + name;
        std::vector<char*> argv { const_cast<char*>(program.c_str()) };
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // Once the parent's write end is closed, the child is the only writer, so read reports end
        // of file when the child exits or closes its output, as it does for the missing replies
        // file.
        close(pipeEnds[1]);

        // The first line, waiting at most ten seconds for it.
        std::string line;
        pollfd watched { .fd = pipeEnds[0], .events = POLLIN, .revents = 0 };
        char byte = 0;
        // Each poll waits up to ten seconds for the next byte. Reading one byte at a time leaves
        // anything after the first newline unread, and the newline itself is not kept.
        while (poll(&watched, 1, 10000) > 0 && read(pipeEnds[0], &byte, 1) == 1 && byte != '\n')
            line += byte;
        close(pipeEnds[0]);
        firstLine = line;
    }

    // Stops the program the way a test script would and gives its exit status.
    int stop()
    {
        // A program that dies from the signal instead of exiting makes WIFEXITED false, so stop
        // returns -1 and the tests' expectation of 0 fails.
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
        return exitStatus();
    }

    // Waits for the program to end by itself.
    int exitStatus()
    {
        if (m_pid <= 0)
            return -1;
        int status = 0;
        waitpid(m_pid, &status, 0);
        // Clearing the pid makes a second stop or exitStatus, such as the destructor's, return -1
        // without signalling or waiting again.
        m_pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs even when an ASSERT leaves the test early, so the fake is still signalled and waited
    // for.
    ~FakeProgram() { stop(); }

    std::string firstLine;

private:
    pid_t m_pid = 0;
};

// Each line of the log is one JSON request record; a log that cannot be read gives no lines.
std::vector<Json> logLines(const std::filesystem::path& log)
{
    auto text = readWholeFile(log.string());
    std::vector<Json> lines;
    if (!text)
        return lines;
    std::istringstream stream(*text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(Json::parse(line));
    return lines;
}

} // namespace

TEST(FakeGeminiProgram, ServesARepliesFileAndLogsEachRequest)
{
    TempFolder folder;
    ASSERT_TRUE(writeWholeFile((folder.path / "filled.tex").string(), document));
    ASSERT_TRUE(writeWholeFile((folder.path / "replies.json").string(),
        R"([{"status":500,"body":{"error":{"code":500,"message":"boom","status":"INTERNAL"}}},)"
        R"( {"latexFile":"filled.tex"}])"));
    const auto log = folder.path / "requests.jsonl";

    // The first line the fake prints is the port it listens on.
    FakeProgram program({ "--replies", (folder.path / "replies.json").string(), "--log", log.string() });
    ASSERT_FALSE(program.firstLine.empty());
    const int port = std::stoi(program.firstLine);
    ASSERT_GT(port, 0);

    // The pause hook is empty. The 500 is not retried, since the log below holds exactly one
    // request per GenerateLatex call.
    ai::GeminiClient client(key, { .serviceUrl = "http://127.0.0.1:" + std::to_string(port), .pause = {} });
    const auto first = client.GenerateLatex("first");
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().text, "AI engine API error [500 INTERNAL]: boom");
    // The last reply repeats once the script has run out.
    for (const char* prompt : { "second", "third" }) {
        const auto reply = client.GenerateLatex(prompt);
        ASSERT_TRUE(reply) << reply.error().text;
        EXPECT_EQ(*reply, "\\documentclass{article}\n\\begin{document}\nFilled\n\\end{document}");
    }
    // stop waits for the program to exit, so the log is read only after its last write.
    EXPECT_EQ(program.stop(), 0);

    const auto lines = logLines(log);
    ASSERT_EQ(lines.size(), 3u);
    const char* prompts[] = { "first", "second", "third" };
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Json& line = lines[index];
        EXPECT_EQ(line["method"], "POST");
        EXPECT_EQ(line["path"], "/v1beta/models/gemini-flash-latest:generateContent");
        EXPECT_EQ(line["query"], "");
        EXPECT_EQ(line["headers"]["x-goog-api-key"], key);
        // The request body is logged as a string and parsed again to reach the prompt.
        EXPECT_EQ(Json::parse(line["body"].get<std::string>())["contents"][0]["parts"][0]["text"], prompts[index]);
    }
}

TEST(FakeGeminiProgram, ServesAFolderInFileNameOrder)
{
    TempFolder folder;
    const auto replies = folder.path / "replies";
    std::filesystem::create_directory(replies);
    ASSERT_TRUE(writeWholeFile((replies / "02-document.tex").string(), document));
    // Written second but named 01, so the 429 is served first: the order comes from the names.
    ASSERT_TRUE(writeWholeFile((replies / "01-busy.json").string(), R"({"status":429})"));

    FakeProgram program({ "--replies", replies.string() });
    ASSERT_FALSE(program.firstLine.empty());

    // Records each wait the client asks for between attempts.
    std::vector<std::chrono::seconds> pauses;
    ai::GeminiClient client(key, {
        .serviceUrl = "http://127.0.0.1:" + program.firstLine,
        .pause = [&](std::chrono::seconds pause) { pauses.push_back(pause); },
    });
    const auto reply = client.GenerateLatex("prompt");
    ASSERT_TRUE(reply) << reply.error().text;
    EXPECT_EQ(*reply, "\\documentclass{article}\n\\begin{document}\nFilled\n\\end{document}");
    // One retry follows the 429, which carries no Retry-After header, after a 45-second pause.
    EXPECT_EQ(pauses, (std::vector<std::chrono::seconds> { 45s }));
}

TEST(FakeGeminiProgram, RefusesAMissingRepliesFile)
{
    FakeProgram program({ "--replies", "/nonexistent/replies.json" });
    // The fake exits with status 2 before printing a port, so reading reaches end of file with an
    // empty line.
    EXPECT_EQ(program.firstLine, "");
    EXPECT_EQ(program.exitStatus(), 2);
}

TEST(FakeOpenAiProgram, ServesTheSameRepliesAsChatCompletionsAndListsModels)
{
    TempFolder folder;
    ASSERT_TRUE(writeWholeFile((folder.path / "filled.tex").string(), document));
    ASSERT_TRUE(writeWholeFile((folder.path / "replies.json").string(),
        R"([{"status":429,"headers":{"Retry-After":"2"},"body":{"error":{"message":"busy"}}}, {"latexFile":"filled.tex"}])"));
    const auto log = folder.path / "requests.jsonl";
    const std::string serverKey = "sk-program-test";

    FakeProgram program({ "--replies", (folder.path / "replies.json").string(), "--log", log.string(), "--models", "llama3.2,qwen2.5",
                            "--key", serverKey },
        "fake-openai");
    ASSERT_FALSE(program.firstLine.empty());
    const std::string base = "http://127.0.0.1:" + program.firstLine + "/v1";

    std::vector<std::chrono::seconds> pauses;
    const ai::OpenAiClient client(serverKey, { .baseUrl = base, .model = "llama3.2", .pause = [&](auto pause) { pauses.push_back(pause); } });
    const auto models = client.ListModels();
    ASSERT_TRUE(models) << models.error().text;
    EXPECT_EQ(*models, (std::vector<std::string> { "llama3.2", "qwen2.5" }));

    const auto reply = client.Complete("prompt");
    ASSERT_TRUE(reply) << reply.error().text;
    // Unlike the Gemini path, the text keeps the document's trailing newline and comes with a
    // finish reason.
    EXPECT_EQ(reply->text, document);
    EXPECT_EQ(reply->finishReason, "stop");
    EXPECT_EQ(pauses, (std::vector<std::chrono::seconds> { 2s }));

    const ai::OpenAiClient keyless("", { .baseUrl = base, .model = "llama3.2", .pause = {} });
    const auto refused = keyless.ListModels();
    ASSERT_FALSE(refused);
    // The fake was started with --key, so a request without a key gets 401 and the client's
    // explanatory message.
    EXPECT_EQ(refused.error().text,
        "AI engine API error [401]: the server asks for an API key — enter it in the Settings tab (Incorrect API key provided)");
    EXPECT_EQ(program.stop(), 0);

    const auto lines = logLines(log);
    // Four requests: the model list, the chat request answered with 429, its retry, and the
    // keyless model list.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["path"], "/v1/models");
    EXPECT_EQ(lines[1]["path"], "/v1/chat/completions");
    EXPECT_EQ(lines[1]["headers"]["Authorization"], "Bearer " + serverKey);
    EXPECT_EQ(Json::parse(lines[2]["body"].get<std::string>())["messages"][0]["content"], "prompt");
}
