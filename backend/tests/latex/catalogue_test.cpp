/*
 * Tests the template catalogue. GetTemplates lists the installed .tex templates in catalogue
 * order, each with a label and a preview data URL, and fails with one fixed message when none is
 * found. isCatalogueTemplate accepts only exact catalogue file names. Each case writes its files
 * into a fresh temporary working directory and into the test executable's own folder, which
 * ExecutableFolder empties before and after the case. The process's working directory is switched
 * to the temporary one for the call.
 */
#include "latex/catalogue.hpp"

#include "latex_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace kestrova::latex {
namespace {

using testing::ScopedWorkingDirectory;
using testing::TempDir;
using testing::writeFile;

namespace fs = std::filesystem;

// The expected base64 form of the bytes of testing::tinyPng(), which the first case writes as
// swe's preview; a preview is this text after the data URL prefix.
constexpr std::string_view pngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

// This program is built into a folder of its own, so the files beside the
// executable are the ones the cases put there.
class ExecutableFolder {
public:
    // Reads the /proc/self/exe link, so this works only on Linux. Clearing on construction removes
    // whatever an earlier case left beside the executable.
    ExecutableFolder()
        : m_folder(fs::read_symlink("/proc/self/exe").parent_path())
    {
        clear();
    }
    ~ExecutableFolder() { clear(); }
    std::string operator/(std::string_view name) const { return (m_folder / name).string(); }

private:
    // Errors are ignored so that an absent folder does not fail the case. Only the two folders
    // GetTemplates reads are removed; the executable itself stays.
    void clear()
    {
        std::error_code ignored;
        fs::remove_all(m_folder / "templates", ignored);
        fs::remove_all(m_folder / "template_previews", ignored);
    }
    fs::path m_folder;
};

// One expected row of GetTemplates: the file name, the display label, and the preview data URL,
// which is empty when there is no preview.
struct Expected {
    std::string file;
    std::string label;
    std::string preview;
};

TEST(GetTemplates, ListsInstalledTemplatesInCatalogueOrder)
{
    const std::string all[] = { "corvel", "elegant", "render", "swe", "two-column" };
    struct Case {
        const char* name;
        // Files (relative path -> bytes) in the working directory and beside the executable.
        std::map<std::string, std::string> working;
        std::map<std::string, std::string> beside;
        std::vector<Expected> expected;
    };
    // Every catalogue template and preview beside the executable, with each preview's bytes "EXE".
    // A row whose preview equals exePreview therefore came from the executable's folder, not the
    // working directory.
    std::map<std::string, std::string> allBeside;
    for (const auto& stem : all) {
        allBeside["templates/" + stem + ".tex"] = "tex";
        allBeside["template_previews/" + stem + ".png"] = "EXE";
    }
    const std::string exePreview = "data:image/png;base64,RVhF";
    const std::string pngPreview = "data:image/png;base64," + std::string(pngBase64);

    // Case 1: rows follow the catalogue order, not the order files were written, and an empty .tex
    // still counts. Case 2: only exact lower-case catalogue names with a .tex template count, so
    // render gets an empty preview and a lone preview or .jpg adds nothing. Case 3: render's
    // template and preview come from the working directory, the other four from beside the
    // executable.
    const Case cases[] = {
        { "only swe and corvel: Corvel first",
            { { "templates/swe.tex", "" }, { "templates/corvel.tex", "x" },
                { "template_previews/swe.png", testing::tinyPng() }, { "template_previews/corvel.png", "\xfb\xff" } },
            {},
            { { "corvel.tex", "Corvel", "data:image/png;base64,+/8=" }, { "swe.tex", "SWE", pngPreview } } },
        { "template without preview, preview without template, extra files",
            { { "templates/render.tex", "x" }, { "template_previews/elegant.png", "p" },
                { "templates/other.tex", "x" }, { "templates/Corvel.TEX", "x" }, { "template_previews/render.jpg", "x" } },
            {},
            { { "render.tex", "Render", "" } } },
        { "the working directory's copy comes first, file by file",
            { { "templates/render.tex", "x" }, { "template_previews/render.png", "CWD" } },
            allBeside,
            { { "corvel.tex", "Corvel", exePreview }, { "elegant.tex", "Elegant", exePreview },
                { "render.tex", "Render", "data:image/png;base64,Q1dE" }, { "swe.tex", "SWE", exePreview },
                { "two-column.tex", "Two Column", exePreview } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop so each case starts and ends with the executable's folder cleared.
        ExecutableFolder beside;
        TempDir working;
        for (const auto& [name, bytes] : c.working)
            writeFile(working / name, bytes);
        for (const auto& [name, bytes] : c.beside)
            writeFile(beside / name, bytes);
        // GetTemplates resolves templates/ against the working directory, so it is switched to the
        // case's folder only for the call.
        const ScopedWorkingDirectory cwd(working.path());

        const auto templates = GetTemplates();

        ASSERT_TRUE(templates) << templates.error().text;
        ASSERT_EQ(templates->size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(c.expected[i].file);
            EXPECT_EQ((*templates)[i].File, c.expected[i].file);
            EXPECT_EQ((*templates)[i].Label, c.expected[i].label);
            EXPECT_EQ((*templates)[i].Preview, c.expected[i].preview);
        }
    }
}

// A template whose status fails for a reason other than absence is still listed; only a file that
// does not exist drops its row.
TEST(GetTemplates, StatusFailureOtherThanAbsenceKeepsTheRow)
{
    ExecutableFolder beside;
    TempDir working;
    fs::create_directories(working / "templates");
    // A link to itself: its status fails with "too many levels of symbolic links".
    fs::create_symlink("corvel.tex", working / "templates/corvel.tex");
    const ScopedWorkingDirectory cwd(working.path());

    const auto templates = GetTemplates();

    ASSERT_TRUE(templates) << templates.error().text;
    ASSERT_EQ(templates->size(), 1u);
    EXPECT_EQ(templates->front().File, "corvel.tex");
}

// Every case leaves nothing usable: no folder, previews only, a file named templates, or names
// that differ from the catalogue by case or are not in it. All of them give the same error text.
TEST(GetTemplates, NothingInstalledIsAnError)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> working;
    };
    const Case cases[] = {
        { "no templates folder anywhere", {} },
        { "an empty templates folder and previews only", { { "template_previews/corvel.png", "p" } } },
        { "templates is a file", { { "templates", "not a folder" } } },
        { "only names outside the catalogue", { { "templates/CORVEL.tex", "x" }, { "templates/cv.tex", "x" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExecutableFolder beside;
        TempDir working;
        for (const auto& [name, bytes] : c.working)
            writeFile(working / name, bytes);
        const ScopedWorkingDirectory cwd(working.path());

        const auto templates = GetTemplates();

        ASSERT_FALSE(templates);
        EXPECT_EQ(templates.error().text, "no templates found in the 'templates/' folder — check your installation");
    }
}

// Every catalogue row's name is accepted. Blanks, path parts, another case or extension, and a
// trailing space are rejected, so only a bare exact name passes.
TEST(IsCatalogueTemplate, AcceptsOnlyTheFiveFileNames)
{
    for (const auto& row : templateCatalogue)
        EXPECT_TRUE(isCatalogueTemplate(row.file)) << row.file;
    for (const char* name : { "", "   ", "..", "../corvel.tex", "templates/corvel.tex", "/etc/passwd", "Corvel", "corvel.TEX",
             "corvel.tex ", "corvel.png" })
        EXPECT_FALSE(isCatalogueTemplate(name)) << name;
}

} // namespace
} // namespace kestrova::latex
