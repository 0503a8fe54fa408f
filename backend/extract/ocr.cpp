#include "extract/ocr.hpp"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <filesystem>
#include <vector>

namespace kestrova::extract {

namespace {

// Tesseract's names of the languages, English first: it is the language whose
// guesses win when the others are unsure.
constexpr const char* languages[] = { "eng", "fra", "deu", "spa", "ita", "por" };

// The installed ones among them, joined with "+" as Tesseract takes them.
std::string installedLanguages(const char* dataPath)
{
    std::string joined;
    for (const char* language : languages) {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::path(dataPath) / (std::string(language) + ".traineddata"), error))
            continue;
        joined += (joined.empty() ? "" : "+") + std::string(language);
    }
    return joined;
}

} // namespace

OcrEngine::OcrEngine(std::unique_ptr<tesseract::TessBaseAPI> api)
    : m_api(std::move(api))
{
}

OcrEngine::OcrEngine(OcrEngine&&) noexcept = default;
OcrEngine& OcrEngine::operator=(OcrEngine&&) noexcept = default;

OcrEngine::~OcrEngine()
{
    if (m_api)
        m_api->End();
}

Result<OcrEngine> OcrEngine::start()
{
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // Where Tesseract finds its data: TESSDATA_PREFIX when it is set, else the
    // folder Debian's packages install to.
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    const std::string dataPath = prefix && *prefix ? prefix : "/usr/share/tesseract-ocr/5/tessdata";
    const std::string joined = installedLanguages(dataPath.c_str());
    if (joined.empty())
        return fail("no language data for text recognition is installed in " + dataPath);

    // Its diagnostics go nowhere: the program prints nothing while reading.
    std::vector<std::string> names { "debug_file" };
    std::vector<std::string> values { "/dev/null" };
    if (api->Init(dataPath.c_str(), joined.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
        return fail("the text recognition could not load its language data (" + joined + ")");
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return OcrEngine(std::move(api));
}

Result<std::string> OcrEngine::read(const GrayImage& image, std::chrono::milliseconds limit)
{
    m_api->SetImage(image.pixels, image.width, image.height, 1, image.bytesPerLine);
    m_api->SetSourceResolution(image.dotsPerInch);
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(static_cast<int32_t>(limit.count()));
    if (m_api->Recognize(&monitor) != 0 && !monitor.deadline_exceeded()) {
        m_api->Clear();
        return fail("the text recognition failed on the page");
    }
    std::unique_ptr<char[]> text(m_api->GetUTF8Text());
    m_api->Clear();
    return std::string(text ? text.get() : "");
}

} // namespace kestrova::extract
