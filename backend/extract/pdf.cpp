#include "extract/clean_text.hpp"
#include "extract/extract.hpp"
#include "extract/file_reading.hpp"
#include "extract/ocr.hpp"
#include "extract/pdf_reading.hpp"

#include "core/text.hpp"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>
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

// Scanned pages are rendered at this resolution for reading, and at the low
// one to see whether anything is drawn on them at all. No rendering holds
// more pixels than the limit: a huge page is rendered at a lower resolution.
constexpr double readingDotsPerInch = 300;
constexpr double lookingDotsPerInch = 24;
constexpr double maxRenderedPixels = 40e6;

poppler::image renderGray(const poppler::page& page, double dotsPerInch, int& usedDotsPerInch)
{
    const poppler::rectf box = page.page_rect();
    const double inches = (box.width() / 72.0) * (box.height() / 72.0);
    if (inches > 0 && inches * dotsPerInch * dotsPerInch > maxRenderedPixels)
        dotsPerInch = std::sqrt(maxRenderedPixels / inches);
    usedDotsPerInch = static_cast<int>(dotsPerInch);
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    return renderer.render_page(&page, dotsPerInch, dotsPerInch);
}

// Whether anything at all is drawn on a page without text: a picture, most
// likely, since a page of a text document draws its words as text.
bool drawsSomething(const poppler::page& page)
{
    int dotsPerInch = 0;
    const poppler::image image = renderGray(page, lookingDotsPerInch, dotsPerInch);
    if (!image.is_valid())
        return false;
    const auto* pixels = reinterpret_cast<const unsigned char*>(image.const_data());
    for (int y = 0; y < image.height(); ++y) {
        const unsigned char* row = pixels + static_cast<std::ptrdiff_t>(y) * image.bytes_per_row();
        if (std::any_of(row, row + image.width(), [](unsigned char grey) { return grey < 224; }))
            return true;
    }
    return false;
}

// Reads the scanned pages (at most maxScannedPages of them) into their slots
// of `pageTexts`. Gives whether any text came of it.
Result<bool> readScannedPages(poppler::document& document, const std::vector<int>& scanned, std::vector<std::string>& pageTexts,
    const ScanOptions& scans)
{
    auto engine = OcrEngine::start();
    if (!engine)
        return fail(engine.error());
    const int pages = std::min(static_cast<int>(scanned.size()), maxScannedPages);
    bool read = false;
    for (int n = 0; n < pages; ++n) {
        if (scans.progress)
            scans.progress(n + 1, pages);
        const int index = scanned[static_cast<std::size_t>(n)];
        std::unique_ptr<poppler::page> page(document.create_page(index));
        if (!page)
            continue;
        int dotsPerInch = 0;
        const poppler::image image = renderGray(*page, readingDotsPerInch, dotsPerInch);
        if (!image.is_valid())
            continue;
        const GrayImage gray { reinterpret_cast<const unsigned char*>(image.const_data()), image.width(), image.height(),
            image.bytes_per_row(), dotsPerInch };
        auto text = engine->read(gray, scans.pageTimeLimit);
        if (!text)
            continue; // a page that cannot be read is passed over, as for text
        std::string& slot = pageTexts[static_cast<std::size_t>(index)];
        slot = std::string(trimWhiteSpace(*text));
        read = read || !slot.empty();
    }
    return read;
}

} // namespace

Result<std::string> extractPDFBytes(std::string_view bytes)
{
    auto document = extractPDFDocument(bytes, {});
    if (!document)
        return fail(document.error());
    return std::move(document->text);
}

Result<ExtractedText> extractPDFDocument(std::string_view bytes, const ScanOptions& scans)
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

        std::vector<std::string> pageTexts;
        std::vector<int> scanned; // pages with no text on which something is drawn
        for (int index = 0; index < declared; ++index) {
            std::unique_ptr<poppler::page> page(document->create_page(index));
            // The page tree holds fewer pages than its root declares: the
            // pages past the real ones are all missing, so stop here.
            if (!page)
                break;
            pageTexts.emplace_back();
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
            if (scans.read == ScanOptions::Read::Yes && isBlank(pageText) && drawsSomething(*page))
                scanned.push_back(index);
            pageTexts.back() = std::move(pageText);
        }

        bool readFromScan = false;
        if (!scanned.empty()) {
            auto read = readScannedPages(*document, scanned, pageTexts, scans);
            bool anyText = false;
            for (const auto& page : pageTexts)
                anyText = anyText || !isBlank(page);
            if (!read && !anyText)
                return fail(Error::wrap("PDF contains no extractable text (scanned PDF?)", read.error()));
            readFromScan = read && *read;
        }

        std::string text;
        for (const auto& page : pageTexts) {
            text += page;
            text += '\n';
        }
        const std::string_view trimmed = trimWhiteSpace(text);
        if (trimmed.empty())
            return fail("PDF contains no extractable text (scanned PDF?)");
        // Accents drawn apart from their letters composed, and words that the
        // page's line ends broke with a hyphen joined again.
        return ExtractedText { joinLineEndHyphens(composeText(toValidUtf8(trimmed))), readFromScan };
    } catch (const std::exception& error) {
        return fail(std::string("failed to open PDF: ") + error.what());
    }
}

Result<ExtractedText> extractPDFFile(const std::string& path, const ScanOptions& scans)
{
    // The whole file is read first, so the reader never holds it open.
    auto data = readImportedFile(path);
    if (!data)
        return fail(Error::wrap("failed to open PDF", data.error()));
    return extractPDFDocument(*data, scans);
}

Result<std::string> extractPDF(const std::string& path)
{
    auto document = extractPDFFile(path, {});
    if (!document)
        return fail(document.error());
    return std::move(document->text);
}

} // namespace kestrova::extract
