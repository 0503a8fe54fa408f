// fake-gemini: a loopback stand-in for the AI service, for end-to-end runs.
//
//   fake-gemini --replies FILE|FOLDER [--log FILE]
//
// Listens on a free port of 127.0.0.1 and prints that port as its first line.
// Answers the generateContent method with the scripted replies (see
// loadReplies) and appends each request it receives to the log as one JSON
// line. Runs until SIGTERM or SIGINT.

#include "fakes/fake_gemini.hpp"

#include <iostream>
#include <string_view>

int main(int argc, char** argv)
{
    using namespace kestrova;
    std::string repliesPath;
    std::string logPath;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if ((argument == "--replies" || argument == "--log") && index + 1 < argc) {
            (argument == "--replies" ? repliesPath : logPath) = argv[++index];
        } else {
            std::cerr << "usage: fake-gemini --replies FILE|FOLDER [--log FILE]\n";
            return 2;
        }
    }
    if (repliesPath.empty()) {
        std::cerr << "usage: fake-gemini --replies FILE|FOLDER [--log FILE]\n";
        return 2;
    }

    auto replies = fakes::loadReplies(repliesPath);
    if (!replies) {
        std::cerr << "fake-gemini: " << replies.error().text << "\n";
        return 2;
    }

    fakes::FakeGemini fake(std::move(*replies));
    return fakes::serveUntilSignalled(fake, "fake-gemini", logPath);
}
