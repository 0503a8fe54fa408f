/*
 * Opens a native file chooser for backend tasks and hands the chosen path back to the waiting
 * thread. chooseFile queues the dialog's creation onto the GTK main thread and blocks on a future.
 * onResponse, run later by the main loop, fulfils that future and frees both the DialogCall and
 * the dialog. The dialog's one filter comes from makeFileFilter, whose patterns
 * caseInsensitivePattern rewrites so that letter case does not matter.
 */
#include "shell/shell_context_gtk.hpp"

#include "shell/main_thread_gtk.hpp"

#include <future>
#include <memory>

namespace kestrova::shell {

namespace {

// Lives on the heap from chooseFile until onResponse; only the promise crosses from the main
// thread back to the waiting task.
struct DialogCall {
    std::promise<Result<std::string>> outcome;
};

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data)
{
    std::unique_ptr<DialogCall> call(static_cast<DialogCall*>(data));
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        if (char* path = gtk_file_chooser_get_filename(chooser)) {
            call->outcome.set_value(std::string(path));
            g_free(path);
        } else {
            char* uri = gtk_file_chooser_get_uri(chooser);
            // gtk_file_chooser_get_filename gives no path for a choice that is not a local file,
            // so the result is an error that names its URI.
            call->outcome.set_value(fail(std::string("the chosen file has no local path: ") + (uri ? uri : "")));
            g_free(uri);
        }
    } else {
        // Cancelled, closed or dismissed: no file.
        call->outcome.set_value(std::string());
    }
    g_object_unref(dialog);
}

// Each letter of the glob becomes a bracket of both its cases ("*.pdf" ->
// "*.[pP][dD][fF]"); a letter already inside a bracket gains its other case there.
std::string caseInsensitivePattern(const std::string& pattern)
{
    std::string glob;
    bool inBracket = false;
    for (char c : pattern) {
        const char lower = g_ascii_tolower(c);
        const char upper = g_ascii_toupper(c);
        if (c == '[' && !inBracket) {
            inBracket = true;
            glob += c;
        } else if (c == ']' && inBracket) {
            inBracket = false;
            glob += c;
        } else if (lower == upper) {
            glob += c;
        } else if (inBracket) {
            // Inside brackets, "*.[ch]" becomes "*.[cChH]": 'c' and 'h' each gain their other
            // case, and the brackets pass through unchanged.
            glob += std::string { lower, upper };
        } else {
            glob += std::string { '[', lower, upper, ']' };
        }
    }
    return glob;
}

} // namespace

GtkFileFilter* makeFileFilter(const platform::FileFilter& filter)
{
    GtkFileFilter* fileFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(fileFilter, filter.name.c_str());
    for (const std::string& pattern : filter.patterns)
        gtk_file_filter_add_pattern(fileFilter, caseInsensitivePattern(pattern).c_str());
    return fileFilter;
}

GtkShellContext::GtkShellContext(GtkWindow* window)
    : m_window(window)
{
}

Result<std::string> GtkShellContext::chooseFile(const std::string& title, const platform::FileFilter& filter)
{
    // The caller blocks on the future below while the dialog needs the main loop to run, so a call
    // from that thread could never return.
    if (g_main_context_is_owner(g_main_context_default()))
        return fail("the file dialog cannot be opened from the window's own thread");

    auto* call = new DialogCall;
    std::future<Result<std::string>> chosen = call->outcome.get_future();
    runOnMainThread([this, call, title, filter] {
        GtkFileChooserNative* dialog
            = gtk_file_chooser_native_new(title.c_str(), m_window, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), makeFileFilter(filter)); // takes the floating filter
        g_signal_connect(dialog, "response", G_CALLBACK(onResponse), call);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    });
    return chosen.get();
}

} // namespace kestrova::shell
