#pragma once

#include "core/error.hpp"

#include <string>

namespace kestrova::preview {

// One page of a PDF as a PNG picture.
struct RenderedPage {
    int pageCount = 0;
    // Zero-based index of the page rendered.
    int page = 0;
    int width = 0;
    int height = 0;
    std::string png;
};

// Renders page `page` (zero-based) of the PDF at `pdfPath`, `widthPx` pixels
// wide, on a white background. Fails with one text for an unreadable PDF or a
// page that does not exist.
Result<RenderedPage> renderPdfPage(const std::string& pdfPath, int page, int widthPx);

// "data:image/png;base64,..." for PNG bytes.
std::string pngDataUrl(const std::string& png);

} // namespace kestrova::preview
