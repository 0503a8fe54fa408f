/*
 * Tests pdflatex discovery with every searched place confined to temporary folders. PATH entries
 * are searched first; then fixed candidates in order: a TinyTeX folder under home, the home bin
 * folder, two system paths, then year folders under the TeX Live root for the configured
 * architecture. A fake registry source supplies machine and user path values that discovery puts
 * in front of PATH once. The fixture sets PATH, HOME, the download-address variable and the
 * working folder for each test, and a last test uses the real machine's defaults.
 */
#include "latex/discovery/pdflatex_discovery.hpp"
#include "platform/registry_source.hpp"
#include "tests/support/test_folders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrova::latex {
namespace {

using test::ScopedEnvironment;
using test::ScopedWorkingFolder;
using test::TempFolder;
using test::writeFile;

// Failure text when nothing is found and the address variable is unset or empty.
const std::string kNotFound = "pdflatex not found — install MiKTeX from https://miktex.org/download";

// Returns fixed values; nullopt stands for a registry value that is absent.
class FakeRegistry final : public platform::RegistrySource {
public:
    FakeRegistry(std::optional<std::string> machine, std::optional<std::string> user)
        : m_machine(std::move(machine))
        , m_user(std::move(user))
    {
    }
    std::optional<std::string> machinePath() override { return m_machine; }
    std::optional<std::string> userPath() override { return m_user; }

private:
    std::optional<std::string> m_machine;
    std::optional<std::string> m_user;
};

// Gives nullopt when PATH is unset, so tests can tell unset from empty.
std::optional<std::string> currentPath()
{
    const char* value = std::getenv("PATH");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Every place discovery looks at lies inside one temporary folder: PATH, the
// home folder, the system candidates and the TeX Live root.
class DiscoveryTest : public ::testing::Test {
protected:
    TempFolder root;
    // PATH names an empty folder so the machine's own programs are not found, HOME names a folder
    // that is never created, and the address variable is unset.
    ScopedEnvironment environment { { "PATH", root / "empty" }, { "HOME", root / "unused-home" },
        { "KESTROVA_MIKTEX_URL", std::nullopt } };
    // Moves the working folder into the temporary one, so "." and relative PATH entries point at
    // files the tests lay out.
    ScopedWorkingFolder workingFolder { root / "work" };
    DiscoveryOptions options;

    // An empty registry, all roots under the temporary folder, and a fixed architecture so the bin
    // subfolder names ("x86_64-linux") are predictable.
    void SetUp() override
    {
        std::filesystem::create_directories(root / "empty");
        options.registry = std::make_shared<FakeRegistry>(std::nullopt, std::nullopt);
        options.roots.home = root / "home";
        options.roots.texLiveRoot = root / "texlive";
        options.roots.systemCandidates = { root / "usr/local/bin/pdflatex", root / "usr/bin/pdflatex" };
        options.roots.architecture = "x86_64";
    }

    void executable(const std::string& path) { writeFile(path, "#!/bin/sh\n", 0755); }

    // Folds success and failure into one string, the path or "error: " plus the message, so each
    // case needs a single comparison.
    std::string find()
    {
        const auto found = FindPdfLatex(options);
        return found ? *found : "error: " + found.error().text;
    }
};

TEST_F(DiscoveryTest, PathEntryWinsOverEveryCandidate)
{
    executable(root / "tex/bin/pdflatex");
    executable(root / "home/.TinyTeX/bin/x86_64-linux/pdflatex");
    executable(root / "usr/bin/pdflatex");
    // The empty folder comes first; the trailing slash of the second entry must not appear in the
    // result.
    environment.set("PATH", root / "empty" + ":" + root / "tex/bin/");
    EXPECT_EQ(find(), root / "tex/bin/pdflatex");
}

TEST_F(DiscoveryTest, PathSearchTakesOnlyExecutableFilesInAbsoluteEntries)
{
    struct Case {
        const char* name;
        std::string pathValue;
        std::string expected;
    };
    // Files laid out once; each case only changes PATH.
    writeFile(root / "work/pdflatex", "#!/bin/sh\n", 0755);
    executable(root / "work/relative/pdflatex");
    writeFile(root / "plain/pdflatex", "not executable", 0644);
    std::filesystem::create_directories(root / "folder/pdflatex");
    executable(root / "good/pdflatex");

    // The cases show that ".", empty entries and relative names never resolve against the working
    // folder, that a file without the executable bit or a folder named pdflatex is skipped while
    // later entries are still tried, and that "/./" and "//" are removed from the result.
    const Case cases[] = {
        { "only in the working folder, not on PATH", root / "empty", "error: " + kNotFound },
        { "working folder named by '.'", ".", "error: " + kNotFound },
        { "working folder through an empty entry", ":" + root / "empty" + ":", "error: " + kNotFound },
        { "relative entry", "relative", "error: " + kNotFound },
        { "file without the executable bit", root / "plain", "error: " + kNotFound },
        { "folder called pdflatex", root / "folder", "error: " + kNotFound },
        { "later entry after refused ones", ".:relative:" + root / "plain" + ":" + root / "folder" + ":" + root / "good",
            root / "good/pdflatex" },
        { "doubled separators are cleaned", root.path() + "/./good//", root / "good/pdflatex" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        environment.set("PATH", c.pathValue);
        EXPECT_EQ(find(), c.expected);
    }
}

TEST_F(DiscoveryTest, CandidatesAreTriedInTheirOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> present; // inside a fresh root of the case
        std::string expected; // inside the same root; empty when nothing is found
    };
    const std::string tinyTeX = "home/.TinyTeX/bin/x86_64-linux/pdflatex";
    const std::string homeBin = "home/bin/pdflatex";
    const std::string localBin = "usr/local/bin/pdflatex";
    const std::string usrBin = "usr/bin/pdflatex";
    const std::string texLive2023 = "texlive/2023/bin/x86_64-linux/pdflatex";
    const std::string texLive2024 = "texlive/2024/bin/x86_64-linux/pdflatex";

    // Each case drops the highest-ranked file of the one before, so the first file present is
    // always the answer; year folders are tried in ascending order and one without the program is
    // passed over.
    const Case cases[] = {
        { "TinyTeX first", { tinyTeX, homeBin, localBin, usrBin, texLive2023 }, tinyTeX },
        { "then ~/bin", { homeBin, localBin, usrBin, texLive2023 }, homeBin },
        { "then /usr/local/bin", { localBin, usrBin, texLive2023 }, localBin },
        { "then /usr/bin", { usrBin, texLive2023 }, usrBin },
        { "TeX Live years in ascending order", { texLive2024, texLive2023 }, texLive2023 },
        { "a year without pdflatex is passed over", { texLive2024 }, texLive2024 },
        { "nothing anywhere", {}, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root per case keeps files from earlier cases out of later ones.
        TempFolder caseRoot;
        options.roots.home = caseRoot / "home";
        options.roots.texLiveRoot = caseRoot / "texlive";
        options.roots.systemCandidates = { caseRoot / "usr/local/bin/pdflatex", caseRoot / "usr/bin/pdflatex" };
        // Both years exist as folders in every case, with or without the program.
        std::filesystem::create_directories(caseRoot / "texlive/2023");
        std::filesystem::create_directories(caseRoot / "texlive/2024");
        for (const auto& path : c.present)
            executable(caseRoot / path);
        EXPECT_EQ(find(), c.expected.empty() ? "error: " + kNotFound : caseRoot / c.expected);
    }
}

TEST_F(DiscoveryTest, TeXLiveRootOnlyCountsFolders)
{
    // Byte order puts "2023" before "2024" before "basic"; a plain file adds nothing.
    writeFile(root / "texlive/2022", "a plain file");
    // "2022" is a plain file and is skipped, "2023" has no program, and "basic" sorts after both
    // and holds one.
    std::filesystem::create_directories(root / "texlive/2023");
    executable(root / "texlive/basic/bin/x86_64-linux/pdflatex");
    EXPECT_EQ(find(), root / "texlive/basic/bin/x86_64-linux/pdflatex");

    // A new architecture changes the bin subfolder name; "2024" sorts before "basic" and now holds
    // a matching program, so it wins.
    options.roots.architecture = "aarch64";
    executable(root / "texlive/2024/bin/aarch64-linux/pdflatex");
    EXPECT_EQ(find(), root / "texlive/2024/bin/aarch64-linux/pdflatex");
}

TEST_F(DiscoveryTest, CandidateCountsWhateverKindOfEntryItIs)
{
    // Unlike a PATH entry, a fixed candidate counts when it merely exists, even without the
    // executable bit.
    writeFile(root / "usr/bin/pdflatex", "not executable", 0644);
    EXPECT_EQ(find(), root / "usr/bin/pdflatex");
}

TEST_F(DiscoveryTest, HomeFolderComesFromTheEnvironmentByDefault)
{
    // With no home set in the options, the HOME variable is used.
    options.roots.home.reset();
    executable(root / "other-home/bin/pdflatex");
    environment.set("HOME", root / "other-home");
    EXPECT_EQ(find(), root / "other-home/bin/pdflatex");
}

TEST_F(DiscoveryTest, FailureNamesTheConfiguredDownloadAddress)
{
    // The address comes from the variable when it is set; an empty value falls back to the
    // built-in one.
    environment.set("KESTROVA_MIKTEX_URL", "http://mirror.example/miktex");
    EXPECT_EQ(find(), "error: pdflatex not found — install MiKTeX from http://mirror.example/miktex");
    environment.set("KESTROVA_MIKTEX_URL", "");
    EXPECT_EQ(find(), "error: " + kNotFound);
}

TEST_F(DiscoveryTest, RegistryValuesGoInFrontOfPathOnce)
{
    struct Case {
        const char* name;
        std::optional<std::string> machine;
        std::optional<std::string> user;
        std::optional<std::string> pathBefore;
        std::optional<std::string> pathAfter;
    };
    // Machine value, then user value, then PATH, joined with ':'; an unset PATH still leaves a
    // trailing ':' after the values, and an empty value still adds its separator. Three calls per
    // case show the values are added only once, and a PATH already starting with them is left as
    // it is.
    const Case cases[] = {
        { "machine value only", "/r1:/r2", std::nullopt, "/p", "/r1:/r2:/p" },
        { "user value only", std::nullopt, "/u", "/p", "/u:/p" },
        { "both values, PATH unset", "/r", "/u", std::nullopt, "/r:/u:" },
        { "both values", "/r", "/u", "/p1:/p2", "/r:/u:/p1:/p2" },
        { "an empty value still counts", "", std::nullopt, "/p", ":/p" },
        { "neither value", std::nullopt, std::nullopt, "/p", "/p" },
        { "neither value, PATH unset", std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "values already in front", "/r", "/u", "/r:/u:/p", "/r:/u:/p" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A nullopt value unsets PATH.
        environment.set("PATH", c.pathBefore);
        FakeRegistry registry(c.machine, c.user);
        for (int call = 1; call <= 3; ++call) {
            SCOPED_TRACE("call " + std::to_string(call));
            tryRefreshWindowsRegistryPath(registry);
            EXPECT_EQ(currentPath(), c.pathAfter);
        }
    }
}

TEST_F(DiscoveryTest, ProgramOnlyReachableThroughRegistryValueIsFound)
{
    executable(root / "registry-bin/pdflatex");
    // The machine value names a folder that is not on PATH.
    options.registry = std::make_shared<FakeRegistry>(root / "registry-bin", std::nullopt);
    EXPECT_EQ(find(), root / "registry-bin/pdflatex");
    EXPECT_EQ(find(), root / "registry-bin/pdflatex");
    // After two searches PATH holds the registry folder once, in front of the original entry.
    EXPECT_EQ(currentPath(), root / "registry-bin" + ":" + root / "empty");
}

// The system's own source and places: this machine has TeX Live from Debian.
TEST(DiscoveryOnThisMachine, FindsTheInstalledPdfLatex)
{
    TempFolder root;
    // HOME names an empty folder so no home install interferes; PATH holds only system folders.
    ScopedEnvironment environment { { "HOME", root.path() }, { "PATH", "/usr/bin:/bin" } };
    const auto throughPath = FindPdfLatex();
    ASSERT_TRUE(throughPath) << throughPath.error().text;
    EXPECT_EQ(*throughPath, "/usr/bin/pdflatex");
    // Default discovery on this machine must leave PATH as it was.
    EXPECT_EQ(currentPath(), "/usr/bin:/bin");

    // PATH now names an empty folder, so the result has to come from the fixed system candidates.
    environment.set("PATH", root.path());
    const auto throughCandidates = FindPdfLatex();
    ASSERT_TRUE(throughCandidates) << throughCandidates.error().text;
    EXPECT_EQ(*throughCandidates, "/usr/bin/pdflatex");
}

} // namespace
} // namespace kestrova::latex
