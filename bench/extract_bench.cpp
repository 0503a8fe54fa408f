// Times Kestrova's text extraction against a reference tool run on the same
// files in the same run, and prints the ratio.
//
//   extract-bench <repeats> <reference command...> -- <files...>
//
// The reference command is run once per file, with "{}" replaced by the file's
// path, and its output thrown away. Each file's time is the best of
// `repeats` runs, for Kestrova and for the reference alike.
#include "extract/extract.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the command with stdout and stderr sent to /dev/null; false when it
// could not run or did not succeed.
bool runQuietly(const std::vector<std::string>& command)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto separator = std::find(args.begin(), args.end(), "--");
    if (args.size() < 4 || separator == args.end() || separator == args.begin() + 1 || separator + 1 == args.end()) {
        std::fprintf(stderr, "usage: extract-bench <repeats> <reference command...> -- <files...>\n");
        return 2;
    }
    const int repeats = std::max(1, std::atoi(args[0].c_str()));
    const std::vector<std::string> reference(args.begin() + 1, separator);
    const std::vector<std::string> files(separator + 1, args.end());

    double ours = 0;
    double theirs = 0;
    std::size_t bytes = 0;
    for (const auto& file : files) {
        double bestOurs = 1e30;
        double bestTheirs = 1e30;
        for (int i = 0; i < repeats; ++i) {
            const auto start = Clock::now();
            const auto text = kestrova::extract::ExtractText(file);
            bestOurs = std::min(bestOurs, secondsSince(start));
            if (!text) {
                std::fprintf(stderr, "%s: %s\n", file.c_str(), text.error().text.c_str());
                return 1;
            }
            if (i == 0)
                bytes += text->size();
        }
        std::vector<std::string> command = reference;
        std::replace(command.begin(), command.end(), std::string("{}"), file);
        for (int i = 0; i < repeats; ++i) {
            const auto start = Clock::now();
            if (!runQuietly(command)) {
                std::fprintf(stderr, "%s failed on %s\n", reference[0].c_str(), file.c_str());
                return 1;
            }
            bestTheirs = std::min(bestTheirs, secondsSince(start));
        }
        ours += bestOurs;
        theirs += bestTheirs;
    }

    std::string referenceText;
    for (const auto& word : reference)
        referenceText += (referenceText.empty() ? "" : " ") + word;
    std::printf("%-28s files %4zu  text %9zu bytes  kestrova %9.1f ms  reference %9.1f ms  kestrova/reference %.2f  reference/kestrova %.1f\n",
        referenceText.c_str(), files.size(), bytes, ours * 1000, theirs * 1000, ours / theirs, theirs / ours);
    return 0;
}
