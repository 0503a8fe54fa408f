// The open-file dialog of the window, shown for real and answered from the
// keyboard through the X server (xdotool), as a user would.

#include "shell/shell_context_gtk.hpp"

#include <gtest/gtest.h>
// After GoogleTest: the X11 headers define macros (None, Bool) that clash with it.
#include <gdk/gdkx.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kestrova;
using namespace std::chrono_literals;

// The patterns are all lower case, yet the filter test expects upper and mixed case names to match
// as well.
const platform::FileFilter documents { "Documents (*.pdf, *.docx, *.odt, *.txt)", { "*.pdf", "*.docx", "*.odt", "*.txt" } };

class ShellContextGtkTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Fails the suite with a hint when no X display is available for GTK.
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display: run inside scripts/with-test-session";
    }
};

bool accepts(GtkFileFilter* filter, const char* name)
{
    // Only the display name is filled in, as for a listed file, so only name patterns can decide
    // the answer.
    GtkFileFilterInfo info {};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    return gtk_file_filter_filter(filter, &info);
}

// Runs the main loop (holding it, as gtk_main does) until `done` or the limit.
bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    // Wait lives on this function's stack while the timeout source holds a pointer to it. That is
    // sound because the loop quits only from the callback, in the same step where the source
    // removes itself.
    struct Wait {
        GMainLoop* loop;
        const std::function<bool()>* done;
        std::chrono::steady_clock::time_point deadline;
        bool met = false;
    } wait { g_main_loop_new(nullptr, FALSE), &done, std::chrono::steady_clock::now() + limit };
    // Polls every 20 ms and checks done before the deadline, so a condition met on the last tick
    // still counts. met keeps the last result and is false on a time-out.
    g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* wait = static_cast<Wait*>(data);
            wait->met = (*wait->done)();
            if (wait->met || std::chrono::steady_clock::now() > wait->deadline) {
                g_main_loop_quit(wait->loop);
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        &wait);
    g_main_loop_run(wait.loop);
    g_main_loop_unref(wait.loop);
    return wait.met;
}

// Returns the last mapped toplevel whose title matches exactly, so a dialog that is closing but no
// longer mapped already reads as gone. Only the list is freed, not the windows in it.
GtkWindow* visibleWindowTitled(const char* title)
{
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (gtk_widget_get_mapped(GTK_WIDGET(window)) && g_strcmp0(gtk_window_get_title(window), title) == 0)
            found = window;
    }
    g_list_free(windows);
    return found;
}

// Runs xdotool once per command, one after the other, each aimed at `window`,
// on a thread of its own so that the main loop keeps running meanwhile.
void typeInto(GtkWindow* window, std::vector<std::vector<std::string>> commands)
{
    // The X window id is read before the thread starts, so the worker touches no GTK object and
    // gets only the id as text.
    const std::string xid = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window))));
    std::thread([xid, commands = std::move(commands)] {
        for (const auto& command : commands) {
            // The wait before each command gives the dialog time to handle the previous keys.
            // windowfocus --sync holds each command until focus reaches the dialog; for example,
            // the cancel row runs "xdotool windowfocus --sync <id> key Escape".
            std::this_thread::sleep_for(300ms);
            std::vector<std::string> arguments { "xdotool", "windowfocus", "--sync", xid };
            arguments.insert(arguments.end(), command.begin(), command.end());
            std::vector<char*> argv;
            // argv points into the buffers of arguments, so arguments must outlive g_spawn_sync.
            // data() provides the non-const char* that the call needs.
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            // The exit status and output are ignored, so a failed xdotool shows only as a dialog
            // that never answers.
            g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr);
        }
    }).detach();
}

// Calls chooseFile on a task of its own, as the bound operation does. The
// task is detached: a dialog that never answers fails the test, not hangs it.
std::future<Result<std::string>> chooseFileInBackground(shell::GtkShellContext& context)
{
    // The promise is shared so the detached thread keeps it alive even if the future is dropped.
    // context is captured by reference and must outlive the call; the test keeps it until its end.
    auto call = std::make_shared<std::promise<Result<std::string>>>();
    auto answer = call->get_future();
    std::thread([&context, call] { call->set_value(context.chooseFile("Choisir un fichier", documents)); }).detach();
    return answer;
}

TEST_F(ShellContextGtkTest, FilterMatchesWhateverTheLetterCase)
{
    struct Case {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {
        { "cv.pdf", true },
        { "CV.PDF", true },
        { "Resume.Pdf", true },
        { "lettre.DocX", true },
        { "cv.ODT", true },
        { "notes.TXT", true },
        { "photo.png", false },
        { "cv.pdf.bak", false },
        { "pdf", false },
        { "archive.tex", false },
    };
    // makeFileFilter's result is sunk here, so the g_object_unref below is what frees it.
    GtkFileFilter* filter = GTK_FILE_FILTER(g_object_ref_sink(shell::makeFileFilter(documents)));
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "Documents (*.pdf, *.docx, *.odt, *.txt)");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(accepts(filter, test.name), test.accepted);
    }
    g_object_unref(filter);
}

TEST_F(ShellContextGtkTest, BracketsInAPatternKeepTheirMeaning)
{
    // "[ch]" must stay a character class matching c or h in either case, not the literal text.
    GtkFileFilter* filter = GTK_FILE_FILTER(g_object_ref_sink(shell::makeFileFilter({ "C", { "*.[ch]" } })));
    EXPECT_TRUE(accepts(filter, "main.c"));
    EXPECT_TRUE(accepts(filter, "MAIN.H"));
    EXPECT_FALSE(accepts(filter, "main.o"));
    g_object_unref(filter);
}

TEST_F(ShellContextGtkTest, DialogGivesTheChosenPathOrNothingWhenCancelled)
{
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "kestrova-dialog-test";
    std::filesystem::create_directories(folder);
    // The upper case extension means that choosing this file also depends on the filter ignoring
    // letter case.
    const std::filesystem::path document = folder / "Mon-CV.PDF";
    std::ofstream(document) << "%PDF-1.4\n";

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_widget_show(window);
    shell::GtkShellContext context(GTK_WINDOW(window));

    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> keys;
        std::string expected;
    };
    const Case cases[] = {
        { "typed path", { { "key", "ctrl+l" }, { "type", "--delay", "30", document.string() }, { "key", "Return" } },
            document.string() },
        { "escape", { { "key", "Escape" } }, "" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // chooseFile blocks on its own thread while this thread runs the main loop that drives the
        // dialog.
        auto chosen = chooseFileInBackground(context);
        GtkWindow* dialog = nullptr;
        // The lambda stores the found window in dialog as a side effect, for the checks that
        // follow.
        ASSERT_TRUE(
            runMainLoopUntil([&] { return (dialog = visibleWindowTitled("Choisir un fichier")) != nullptr; }, 30s))
            << "the dialog did not open";
        EXPECT_EQ(gtk_window_get_transient_for(dialog), GTK_WINDOW(window));
        EXPECT_TRUE(gtk_window_get_modal(dialog));
        typeInto(dialog, test.keys);
        // Waiting zero seconds turns the future into a poll, so the main loop keeps turning while
        // xdotool types.
        ASSERT_TRUE(runMainLoopUntil([&] { return chosen.wait_for(0s) == std::future_status::ready; }, 30s))
            << "the dialog did not answer";
        const Result<std::string> result = chosen.get();
        ASSERT_TRUE(result.has_value()) << result.error().text;
        // Cancelling yields a value, an empty string, not an error, as the escape row expects.
        EXPECT_EQ(*result, test.expected);
        // The dialog is gone before the next one opens.
        ASSERT_TRUE(runMainLoopUntil([&] { return visibleWindowTitled("Choisir un fichier") == nullptr; }, 10s));
    }
    // The window and the folder holding the test document are removed once both rows have run.
    gtk_widget_destroy(window);
    std::filesystem::remove_all(folder);
}

} // namespace
