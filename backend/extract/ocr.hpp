#pragma once

#include "core/error.hpp"

#include <chrono>
#include <memory>
#include <string>

namespace tesseract {
class TessBaseAPI;
}

// Reading the text of a page image (a scanned page) with Tesseract, in the
// languages a CV is written in here: English, French, German, Spanish,
// Italian and Portuguese.
namespace kestrova::extract {

// An 8-bit grey image, one byte a pixel, rows `bytesPerLine` apart.
struct GrayImage {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    int dotsPerInch = 0;
};

class OcrEngine {
public:
    // Loads the language data installed with Tesseract. Fails when none of
    // the languages is installed.
    static Result<OcrEngine> start();

    OcrEngine(OcrEngine&&) noexcept;
    OcrEngine& operator=(OcrEngine&&) noexcept;
    ~OcrEngine();

    // The text of the image, lines separated by line feeds. Recognition stops
    // at the time limit, keeping what it has read so far.
    Result<std::string> read(const GrayImage& image, std::chrono::milliseconds limit);

private:
    explicit OcrEngine(std::unique_ptr<tesseract::TessBaseAPI> api);
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
};

} // namespace kestrova::extract
