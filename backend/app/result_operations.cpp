/*
 * Serves the result panel: opening a generated PDF, rendering one of its pages as a PNG data URL
 * inside a JSON answer, and listing the most recent CVs with the label of the template each was
 * made from. A path from the page goes through the files helpers (openOutputPdf, outputPdf) before
 * it is opened or rendered.
 */
#include "app/app.hpp"

#include "files/output_folder.hpp"
#include "latex/catalogue.hpp"
#include "latex/cv_versions.hpp"
#include "platform/folder_opener.hpp"
#include "preview/pdf_preview.hpp"

namespace kestrova {

namespace {

// Wide enough for the larger view; the result panel shows it smaller.
constexpr int previewWidthPx = 1000;
// How many CVs the recent list shows.
constexpr std::size_t recentLimit = 10;

} // namespace

Status App::OpenPdf(const std::string& path)
{
    return files::openOutputPdf(*m_services.folderOpener, path);
}

Result<Json> App::RenderPdfPage(const std::string& path, int page)
{
    // The raw path is never rendered directly. outputPdf decides whether it names an output PDF,
    // and its error is passed on unchanged.
    const auto pdf = files::outputPdf(path);
    if (!pdf)
        return fail(pdf.error());
    const auto rendered = preview::renderPdfPage(*pdf, page, previewWidthPx);
    if (!rendered)
        return fail(rendered.error());
    Json answer = Json::object();
    // Page and size come from the renderer's answer rather than from the request.
    answer["pageCount"] = rendered->pageCount;
    answer["page"] = rendered->page;
    answer["width"] = rendered->width;
    answer["height"] = rendered->height;
    answer["image"] = preview::pngDataUrl(rendered->png);
    return answer;
}

Json App::ListRecentCVs()
{
    Json list = Json::array();
    // At most recentLimit entries are listed, in the order listOutputPdfs returns them.
    for (const auto& pdf : files::listOutputPdfs(recentLimit)) {
        const auto recorded = latex::readRecordedTemplate(latex::texBeside(pdf.path));
        // A PDF whose template record is missing or unreadable is still listed, with an empty
        // template label.
        const auto label = recorded ? latex::templateLabel(*recorded) : std::string_view();
        list.push_back(Json { { "pdfPath", pdf.path }, { "name", pdf.name }, { "modified", pdf.modified },
            { "template", std::string(label) } });
    }
    return list;
}

} // namespace kestrova
