// fake-openai: a loopback stand-in for an OpenAI-compatible server, for
// end-to-end runs.
//
//   fake-openai --replies FILE|FOLDER [--log FILE] [--models ID,ID...] [--key KEY]
//
// Listens on a free port of 127.0.0.1 and prints that port as its first line;
// the base URL is http://127.0.0.1:<port>/v1. Answers chat completions with
// the scripted replies (see loadReplies; replies in the generateContent form
// are turned into chat completions), lists the given models (default
// "fake-model"), and appends each request it receives to the log as one JSON
// line. With --key, requests without that bearer key get a 401. Runs until
// SIGTERM or SIGINT.

#include "fakes/fake_openai.hpp"

#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>

int main(int argc, char** argv)
{
    using namespace kestrova;
    std::string repliesPath;
    std::string logPath;
    std::string modelList;
    std::optional<std::string> key;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if ((argument == "--replies" || argument == "--log") && index + 1 < argc) {
            (argument == "--replies" ? repliesPath : logPath) = argv[++index];
        } else if (argument == "--models" && index + 1 < argc) {
            modelList = argv[++index];
        } else if (argument == "--key" && index + 1 < argc) {
            key = argv[++index];
        } else {
            std::cerr << "usage: fake-openai --replies FILE|FOLDER [--log FILE] [--models ID,ID...] [--key KEY]\n";
            return 2;
        }
    }
    if (repliesPath.empty()) {
        std::cerr << "usage: fake-openai --replies FILE|FOLDER [--log FILE] [--models ID,ID...] [--key KEY]\n";
        return 2;
    }

    auto replies = fakes::loadReplies(repliesPath);
    if (!replies) {
        std::cerr << "fake-openai: " << replies.error().text << "\n";
        return 2;
    }

    for (auto& reply : *replies)
        reply = fakes::asChatReply(std::move(reply));
    fakes::FakeOpenAi fake(std::move(*replies));
    fake.requireKey(key);
    if (!modelList.empty()) {
        std::vector<std::string> ids;
        std::stringstream stream(modelList);
        for (std::string id; std::getline(stream, id, ',');) {
            if (!id.empty())
                ids.push_back(id);
        }
        fake.setModelsReply(fakes::modelsReply(ids));
    }
    return fakes::serveUntilSignalled(fake, "fake-openai", logPath);
}
