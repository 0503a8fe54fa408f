/*
 * Answers whether TeX files, packages and font encodings are installed by asking kpsewhich,
 * caching each answer per kpsewhich path. lookUpTexFiles sends every uncached name in one
 * kpsewhich run and records an answer for each. The is...Installed calls look up one name through
 * it, then read the cache. The mutex guards the cache but is released while kpsewhich runs, so two
 * callers may look up the same name at once and both write the same entries.
 */
#include "latex/installed_packages.hpp"

#include "platform/process_runner.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <unistd.h>

namespace kestrova::latex {

namespace {

std::mutex cacheMutex;
// kpsewhich path -> file name -> installed.
std::map<std::string, std::map<std::string, bool, std::less<>>, std::less<>> cache;

// A file name that can go on kpsewhich's command line as it is.
bool isPlainName(std::string_view name)
{
    // A leading '-' would be read as an option; names over 100 characters or with any other
    // character are refused.
    if (name.empty() || name.front() == '-' || name.size() > 100)
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace

void lookUpTexFiles(const std::vector<std::string>& names, const std::string& kpsewhich)
{
    std::vector<std::string> unknown;
    {
        const std::lock_guard lock(cacheMutex);
        auto& known = cache[kpsewhich];
        for (const auto& name : names) {
            if (known.contains(name))
                continue;
            // A name that cannot be passed is recorded as not installed without running anything.
            if (!isPlainName(name))
                known[name] = false;
            else
                unknown.push_back(name);
        }
    }
    if (unknown.empty())
        return;

    platform::ProcessRequest request;
    request.program = kpsewhich;
    for (const auto& name : unknown)
        request.arguments.push_back(name);
    request.timeLimit = std::chrono::seconds(20);
    const auto outcome = platform::runProcess(request);

    const std::lock_guard lock(cacheMutex);
    auto& known = cache[kpsewhich];
    // A missing, timed-out or erroring run answers "installed" for every asked name, so an
    // unusable kpsewhich never reports a file missing; exit status 1 still counts as a finished
    // lookup.
    if (!outcome || outcome->timedOut || (outcome->exitStatus != 0 && outcome->exitStatus != 1)) {
        // kpsewhich is missing or broken: nothing can be told.
        for (const auto& name : unknown)
            known[name] = true;
        return;
    }
    // Each asked name starts as missing and becomes installed when a printed path ends in it:
    // ".../geometry/geometry.sty" marks "geometry.sty".
    for (const auto& name : unknown)
        known[name] = false;
    std::string_view output(outcome->output);
    while (!output.empty()) {
        const auto end = std::min(output.find('\n'), output.size());
        const std::filesystem::path found(std::string(output.substr(0, end)));
        if (const auto name = found.filename().string(); known.contains(name))
            known[name] = true;
        output.remove_prefix(std::min(end + 1, output.size()));
    }
}

void lookUpPackages(const std::vector<std::string>& names, const std::string& kpsewhich)
{
    std::vector<std::string> files;
    for (const auto& name : names)
        files.push_back(name + ".sty");
    lookUpTexFiles(files, kpsewhich);
}

bool isPackageInstalled(std::string_view name, const std::string& kpsewhich)
{
    return isTexFileInstalled(std::string(name) + ".sty", kpsewhich);
}

std::string fontEncodingFile(std::string_view encoding)
{
    std::string file;
    // Capitals are lowered, so "T1" gives "t1enc.def".
    for (const char c : encoding)
        file += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return file + "enc.def";
}

bool isFontEncodingInstalled(std::string_view encoding, const std::string& kpsewhich)
{
    return isTexFileInstalled(fontEncodingFile(encoding), kpsewhich);
}

bool isTexFileInstalled(std::string_view name, const std::string& kpsewhich)
{
    lookUpTexFiles({ std::string(name) }, kpsewhich);
    const std::lock_guard lock(cacheMutex);
    const auto& known = cache[kpsewhich];
    const auto found = known.find(name);
    // A name absent from the cache counts as installed.
    return found == known.end() || found->second;
}

std::string kpsewhichBeside(const std::string& pdflatexPath)
{
    const auto beside = std::filesystem::path(pdflatexPath).parent_path() / "kpsewhich";
    // Falls back to the bare name "kpsewhich" when pdflatex's path is empty or no executable
    // kpsewhich sits beside it.
    if (!pdflatexPath.empty() && ::access(beside.c_str(), X_OK) == 0)
        return beside.string();
    return "kpsewhich";
}

} // namespace kestrova::latex
