/*
 * Tests resourcePath and userDataPath. resourcePath is checked in-process and through a probe
 * program copied into <root>/bin and run from a chosen working folder, which gives "beside the
 * program" a known place. The expected search order is working folder, then beside the program,
 * then share/kestrova under the root. userDataPath is checked for XDG_DATA_HOME taking precedence,
 * the fallback to HOME/.local/share, and creating only the Kestrova folder with mode 0755 less the
 * umask. It is also checked with no data folder at all, and with a folder that cannot be created.
 */
#include "settings/paths.hpp"
#include "tests/support/test_folders.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace kestrova::settings {
namespace {

using test::ScopedEnvironment;
using test::ScopedWorkingFolder;
using test::TempFolder;
using test::writeFile;

// Runs a copy of the probe installed at <root>/bin from a working folder and
// returns what resourcePath gave there.
std::string resolveFromInstalledCopy(const TempFolder& root, const std::string& workingFolder, const std::string& name)
{
    const std::string probe = root / "bin/resource_path_probe";
    // The probe is copied once per root, and later calls in the same root reuse it.
    if (!std::filesystem::exists(probe)) {
        std::filesystem::create_directories(root / "bin");
        std::filesystem::copy_file(RESOURCE_PATH_PROBE, probe);
    }
    // Paths are single-quoted for the shell, and the cd runs first so the probe starts in the
    // chosen working folder.
    const std::string command = "cd '" + workingFolder + "' && '" + probe + "' '" + name + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::string output;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    // A non-zero exit status turns the output into failure text, so the comparison shows what went
    // wrong.
    return status == 0 ? output : "probe failed: " + output;
}

TEST(ResourcePath, LooksInTheWorkingFolderThenBesideTheProgramThenItsDataFolder)
{
    struct Case {
        const char* name;
        std::vector<std::string> present; // folders inside the installation root
        std::string expected; // inside the root; empty means the name comes back unchanged
    };
    const Case cases[] = {
        { "working folder first", { "work/templates", "bin/templates", "share/kestrova/templates" }, "work/templates" },
        { "then beside the program", { "bin/templates", "share/kestrova/templates" }, "bin/templates" },
        { "then the installed data folder", { "share/kestrova/templates" }, "share/kestrova/templates" },
        { "nowhere", {}, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        std::filesystem::create_directories(root / "work");
        for (const auto& folder : c.present)
            std::filesystem::create_directories(root / folder);
        // An empty expected value means the name comes back unchanged, not resolved.
        EXPECT_EQ(resolveFromInstalledCopy(root, root / "work", "templates"),
            c.expected.empty() ? "templates" : root / c.expected);
    }
}

TEST(ResourcePath, GivesTheCleanedAbsolutePathOfTheWorkingFolderCopy)
{
    TempFolder root;
    ScopedWorkingFolder working(root / "work");
    writeFile(root / "work/.env", "GEMINI_API_KEY=x\n");
    std::filesystem::create_directories(root / "work/sub");
    EXPECT_EQ(resourcePath(".env"), root / "work/.env");
    // "./sub/../.env" is expected to normalise to the same absolute path, and the trailing slash
    // of "sub/" is dropped.
    EXPECT_EQ(resourcePath("./sub/../.env"), root / "work/.env");
    EXPECT_EQ(resourcePath("sub/"), root / "work/sub");
    // A name found nowhere comes back as given, with no error.
    EXPECT_EQ(resourcePath("missing-file"), "missing-file");
}

mode_t currentUmask()
{
    // The umask can only be read by setting it, so it is set to 0 and then restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST(UserDataPath, NamesAnEntryOfTheKestrovaFolderAndCreatesOnlyTheFolder)
{
    struct Case {
        const char* name;
        std::optional<std::string> dataHome; // inside the root
        std::optional<std::string> home; // inside the root
        std::string folder; // the Kestrova folder expected, inside the root
    };
    const Case cases[] = {
        { "XDG_DATA_HOME", "data", "home", "data/Kestrova" },
        { "HOME when XDG_DATA_HOME is unset", std::nullopt, "home", "home/.local/share/Kestrova" },
        { "HOME when XDG_DATA_HOME is empty", "", "home", "home/.local/share/Kestrova" },
        { "HOME when XDG_DATA_HOME is relative", "relative/data", "home", "home/.local/share/Kestrova" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        ScopedWorkingFolder working(root / "work");
        auto inRoot = [&](const std::optional<std::string>& value) -> std::optional<std::string> {
            // Empty and relative values pass through unchanged, so they reach userDataPath as the
            // case names them. Only real folders are placed under the root.
            if (!value || value->empty() || value->starts_with("relative"))
                return value;
            return root / *value;
        };
        ScopedEnvironment environment { { "XDG_DATA_HOME", inRoot(c.dataHome) }, { "HOME", inRoot(c.home) } };

        EXPECT_EQ(userDataPath("output"), root / c.folder + "/output");
        // An empty entry name gives the Kestrova folder itself.
        EXPECT_EQ(userDataPath(""), root / c.folder);
        struct stat info {};
        ASSERT_EQ(::stat((root / c.folder).c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The permission bits are expected to be 0755 less the umask; with umask 022 that stays
        // 0755.
        EXPECT_EQ(info.st_mode & 07777, 0755 & ~currentUmask());
        EXPECT_FALSE(std::filesystem::exists(root / c.folder + "/output"));
        // A relative XDG_DATA_HOME is ignored rather than resolved against the working folder, so
        // nothing appears under work/relative.
        EXPECT_FALSE(std::filesystem::exists(root / "work/relative"));
    }
}

TEST(UserDataPath, WithoutAnyDataFolderResolvesLikeResourcePath)
{
    TempFolder root;
    ScopedWorkingFolder working(root / "work");
    ScopedEnvironment environment { { "XDG_DATA_HOME", std::nullopt }, { "HOME", std::nullopt } };

    // With neither variable set, the result follows resourcePath: the bare name until work/output
    // exists, then its absolute path. Nothing else is created in work.
    EXPECT_EQ(userDataPath("output"), "output");
    std::filesystem::create_directories(root / "work/output");
    EXPECT_EQ(userDataPath("output"), root / "work/output");
    EXPECT_EQ(test::listTree(root / "work"), std::vector<std::string> { "output" });
}

TEST(UserDataPath, UncreatableFolderIsNotReported)
{
    TempFolder root;
    writeFile(root / "blocker", "a file where a folder should be");
    ScopedEnvironment environment { { "XDG_DATA_HOME", root / "blocker" } };
    // The file named blocker stops the Kestrova folder from being created, yet the path is still
    // returned and no error is given.
    EXPECT_EQ(userDataPath("output"), root / "blocker/Kestrova/output");
}

} // namespace
} // namespace kestrova::settings
