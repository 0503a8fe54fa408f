#pragma once

// Helpers shared by the LaTeX suites: the shared folder and environment
// helpers under the names these suites use, and LaTeX fixtures.

#include "tests/support/test_folders.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::testing {

using TempDir = test::TempFolder;
using ScopedWorkingDirectory = test::ScopedWorkingFolder;
using test::readFile;

// Sets (or, with nothing, unsets) one environment variable for one scope.
class ScopedEnv : public test::ScopedEnvironment {
public:
    ScopedEnv(const std::string& name, const std::optional<std::string>& value) { set(name, value); }
};

inline void writeFile(const std::string& path, std::string_view data)
{
    test::writeFile(path, std::string(data));
}

inline bool exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// A valid 1 x 1 PNG picture.
inline std::string tinyPng()
{
    static constexpr unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4,
        0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0x60, 0xf8, 0x5f,
        0x0f, 0x00, 0x02, 0x87, 0x01, 0x80, 0xeb, 0x47, 0xba, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
        0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
    };
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A complete document in the shape of the installed templates: the photo
// macro, the photo marker on a line of its own, and the given body.
inline std::string cvDocument(std::string_view body)
{
    return "\\documentclass{article}\n"
           "\\usepackage{graphicx}\n"
           "\\newcommand{\\cvphoto}[1]{\\includegraphics[width=2cm]{#1}}\n"
           "\\begin{document}\n"
           "%% PHOTO_PLACEHOLDER\n"
        + std::string(body) + "\n\\end{document}\n";
}

// The reply of a model that made a document pdflatex stops on, with an error
// line of its own in the log: "! Package <name> Error: <text>."
inline std::string brokenDocument(std::string_view name)
{
    return cvDocument("Broken \\PackageError{" + std::string(name) + "}{" + std::string(name) + " failed}{}");
}

} // namespace kestrova::testing
