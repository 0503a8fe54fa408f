#include "extract/clean_text.hpp"
#include "extract/extract.hpp"
#include "extract/file_reading.hpp"

#include "core/text.hpp"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <climits>
#include <exception>
#include <memory>
#include <mutex>

namespace kestrova::extract {

namespace {

// poppler reports its problems through one process-wide function, on the
// thread that is reading. The last message of the current thread is kept so
// that a failure to open can say why; nothing reaches the standard error.
thread_local std::string t_lastPopplerMessage;

void keepPopplerMessage(const std::string& message, void*)
{
    t_lastPopplerMessage = message;
}

void routePopplerMessages()
{
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function(keepPopplerMessage, nullptr); });
}

std::string openFailureText()
{
    std::string_view message = trimWhiteSpace(t_lastPopplerMessage);
    constexpr std::string_view prefix = "error: ";
    if (message.starts_with(prefix))
        message.remove_prefix(prefix.size());
    if (message.empty())
        return "not a readable PDF document";
    return std::string(message);
}

std::string toString(const poppler::byte_array& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

Result<std::string> extractPDFBytes(std::string_view bytes)
{
    routePopplerMessages();
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return fail("failed to open PDF: file is larger than the limit of " + std::to_string(INT_MAX) + " bytes");

    try {
        t_lastPopplerMessage.clear();
        // Opened with no password: an encrypted document is read only when an
        // empty password opens it.
        std::unique_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
        if (!document)
            return fail("failed to open PDF: " + openFailureText());
        if (document->is_locked())
            return fail("failed to open PDF: the document is encrypted and needs a password");

        // poppler takes the count of the page tree's root, and treats a count
        // that is not positive, or larger than the file's number of objects,
        // as no pages at all.
        const int declared = document->pages();
        if (declared <= 0)
            return fail("PDF file is empty or unreadable");

        std::string text;
        for (int index = 0; index < declared; ++index) {
            std::unique_ptr<poppler::page> page(document->create_page(index));
            // The page tree holds fewer pages than its root declares: the
            // pages past the real ones are all missing, so stop here.
            if (!page)
                break;
            std::string pageText;
            try {
                // Content-stream order keeps the columns of a two-column CV
                // apart; poppler still separates words and lines by position.
                pageText = toString(page->text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8());
            } catch (const std::exception&) {
                continue; // a page that cannot be read is passed over
            }
            // poppler ends the page's last line and adds a form feed; pages are
            // joined by one line feed and nothing marks where a page begins.
            while (!pageText.empty() && (pageText.back() == '\f' || pageText.back() == '\n'))
                pageText.pop_back();
            text += pageText;
            text += '\n';
        }

        const std::string_view trimmed = trimWhiteSpace(text);
        if (trimmed.empty())
            return fail("PDF contains no extractable text (scanned PDF?)");
        // Accents drawn apart from their letters composed, and words that the
        // page's line ends broke with a hyphen joined again.
        return joinLineEndHyphens(composeText(toValidUtf8(trimmed)));
    } catch (const std::exception& error) {
        return fail(std::string("failed to open PDF: ") + error.what());
    }
}

Result<std::string> extractPDF(const std::string& path)
{
    // The whole file is read first, so the reader never holds it open.
    auto data = readImportedFile(path);
    if (!data)
        return fail(Error::wrap("failed to open PDF", data.error()));
    return extractPDFBytes(*data);
}

} // namespace kestrova::extract
