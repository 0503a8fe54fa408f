/*
 * Turns one page of a PDF file into a PNG picture for the preview. renderPdfPage reads the whole
 * file into memory and opens it with poppler. It draws the page at a resolution chosen so that its
 * width comes out at the requested pixels, then hands the 32-bit pixels to encodePng. Every
 * failure, whether thrown or returned, becomes one text that names the file. pngDataUrl turns the
 * PNG bytes into base64 text ready to embed.
 */
#include "preview/pdf_preview.hpp"

#include "core/file_io.hpp"
#include "preview/png_writer.hpp"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace kestrova::preview {

namespace {

// A CV page is never meant to be shown wider than this.
constexpr int maxWidthPx = 3000;

} // namespace

Result<RenderedPage> renderPdfPage(const std::string& pdfPath, int page, int widthPx)
{
    const auto failWith = [&pdfPath](const std::string& cause) {
        return fail("cannot show " + std::filesystem::path(pdfPath).filename().string() + ": " + cause);
    };
    // Checked before the file is read: zero, negative, or wider than maxWidthPx.
    if (widthPx <= 0 || widthPx > maxWidthPx)
        return failWith("a width of " + std::to_string(widthPx) + " pixels is not possible");
    const auto bytes = readWholeFile(pdfPath);
    if (!bytes)
        return failWith(bytes.error().text);

    try {
        std::unique_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(bytes->data(), static_cast<int>(bytes->size())));
        // A password-protected document counts as unreadable.
        if (!document || document->is_locked())
            return failWith("not a readable PDF");
        const int pageCount = document->pages();
        // page is zero-based and the messages are one-based, so asking for page 3 of a 3-page PDF
        // reports "no page 4".
        if (page < 0 || page >= pageCount)
            return failWith("it has no page " + std::to_string(page + 1));
        std::unique_ptr<poppler::page> source(document->create_page(page));
        if (!source)
            return failWith("page " + std::to_string(page + 1) + " cannot be read");
        const double widthPoints = source->page_rect(poppler::media_box).width();
        if (widthPoints <= 0)
            return failWith("page " + std::to_string(page + 1) + " has no width");
        // PDF widths are in points, 72 to the inch: an A4 page 595 points wide asked for at 1190
        // pixels renders at 72 × 1190 / 595 = 144 dpi.
        const double dpi = 72.0 * widthPx / widthPoints;

        poppler::page_renderer renderer;
        renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
        renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
        // Opaque white in ARGB, so areas the page leaves transparent come out white.
        renderer.set_paper_color(0xFFFFFFFF);
        const poppler::image image = renderer.render_page(source.get(), dpi, dpi);
        if (!image.is_valid())
            return failWith("page " + std::to_string(page + 1) + " could not be drawn");

        // encodePng reads each pixel as one 32-bit ARGB word, so any other layout is refused.
        if (image.format() != poppler::image::format_argb32)
            return failWith("page " + std::to_string(page + 1) + " was drawn in an unexpected format");
        // poppler's own PNG writer goes through a file at its slowest
        // compression; the preview is encoded in memory for speed instead.
        auto png = encodePng({ .data = reinterpret_cast<const unsigned char*>(image.const_data()),
            .width = image.width(),
            .height = image.height(),
            .stride = image.bytes_per_row() });
        if (!png)
            return failWith(png.error().text);
        return RenderedPage { pageCount, page, image.width(), image.height(), std::move(*png) };
    } catch (const std::exception& fault) {
        return failWith(fault.what());
    }
}

std::string pngDataUrl(const std::string& png)
{
    // EVP_EncodeBlock writes four characters for every three bytes or part of them, plus a
    // terminator: 5 PNG bytes give 8 characters in a 9-byte buffer.
    std::string encoded(4 * ((png.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
        reinterpret_cast<const unsigned char*>(png.data()), static_cast<int>(png.size()));
    // Drops the terminator, and keeps nothing when the length is negative.
    encoded.resize(static_cast<std::size_t>(std::max(length, 0)));
    return "data:image/png;base64," + encoded;
}

} // namespace kestrova::preview
