/*
 * Builds scripted replies for the fake AI service and the server that serves them. loadReplies
 * reads either a JSON list or a folder of files, and replyFromJson turns each entry into a
 * FakeReply. A latexFile entry becomes a candidateReply that wraps the file's text. FakeGemini
 * overrides only fixedAnswer, which turns away anything that is not a POST to a generateContent
 * path, so only real calls use up the script.
 */
#include "fakes/fake_gemini.hpp"

#include "core/file_io.hpp"

#include <algorithm>
#include <filesystem>

namespace kestrova::fakes {

namespace {

// The order of steps matters. latexFile first replaces the whole reply, then body, status and
// contentType override it. status and contentType fall back to what is already set, while delayMs
// and bodyDelayMs reset to 0 when they are absent. A member of the wrong type throws
// Json::exception, which becomes a failure.
Result<FakeReply> replyFromJson(const Json& json, const std::filesystem::path& folder)
{
    if (!json.is_object())
        return fail("a reply must be a JSON object");
    FakeReply reply;
    try {
        if (json.contains("latexFile")) {
            std::filesystem::path file = json.at("latexFile").get<std::string>();
            // A relative latexFile resolves against the folder passed in: the list file's folder,
            // or the listed folder itself.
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
            // headers must be an object whose values are strings; any other value throws, and the
            // reply fails.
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
    // A path that is not a folder, including one that does not exist, falls through to be read as
    // a JSON file, and any read error is reported from there.
    if (fs::is_directory(path, error)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(path, error)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
        if (error)
            return fail("cannot list " + path + ": " + error.message());
        // Sorting by file name sets the script order; for example, 01.json comes before 02.tex,
        // which comes before 10.json.
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
        for (const fs::path& file : files) {
            Json json;
            if (file.extension() == ".json") {
                auto parsed = parseJsonFile(file);
                if (!parsed)
                    return fail(parsed.error());
                json = std::move(*parsed);
            } else {
                // A file that is not JSON becomes a latexFile entry and so a STOP candidate
                // carrying its contents.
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
    // The first entry that fails stops the whole load, and its error names the entry's index,
    // counting from 0.
    for (std::size_t index = 0; index < parsed->size(); ++index) {
        auto reply = replyFromJson((*parsed)[index], folder);
        if (!reply)
            return fail(Error::wrap(path + " reply " + std::to_string(index), reply.error()));
        replies.push_back(std::move(*reply));
    }
    return replies;
}

FakeGemini::FakeGemini(std::vector<FakeReply> replies)
    : ScriptedServer(std::move(replies))
{
}

FakeGemini::~FakeGemini()
{
    stop();
}

std::optional<FakeReply> FakeGemini::fixedAnswer(const RecordedRequest& request)
{
    // Any model's generateContent method is answered, so the model setting can be seen in the path.
    const bool method = request.path.starts_with("/v1beta/models/") && request.path.ends_with(":generateContent");
    // Returning nullopt lets ScriptedServer hand out the next scripted reply; the 404 goes out
    // without using one up.
    if (request.method != "POST" || !method)
        return FakeReply { .status = 404, .body = "no such method", .contentType = "text/plain" };
    return std::nullopt;
}

} // namespace kestrova::fakes
