/*
 * Names the versions of a CV and keeps a one-line record of its template at the end of the .tex.
 * nextVersionTexPath reads the _vN suffix of every .tex and PDF in the folder to pick the next
 * number. withTemplateRecord appends the record line, which recordStart finds again on the last
 * line for recordedTemplate and withoutTemplateRecord.
 */
#include "latex/cv_versions.hpp"

#include "core/file_io.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace kestrova::latex {

namespace {

constexpr std::string_view recordPrefix = "% Kestrova template: ";

// "name_v3" -> {"name", 3}; a stem without a version suffix is version 1.
std::pair<std::string, int> splitVersion(const std::string& stem)
{
    // Examples: "cv_v3" gives {"cv", 3}; "cv_v", "cv_v1", "cv_v03" and "cv_v2x" fail the checks
    // and stay whole as version 1.
    const auto mark = stem.rfind("_v");
    if (mark == std::string::npos || mark + 2 >= stem.size())
        return { stem, 1 };
    int number = 0;
    const auto* first = stem.data() + mark + 2;
    const auto* last = stem.data() + stem.size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || number < 2 || *first == '0')
        return { stem, 1 };
    return { stem.substr(0, mark), number };
}

// Where the record line starts: the document's last line, when it is one.
std::optional<std::size_t> recordStart(std::string_view texText)
{
    auto body = texText;
    // One trailing LF or CRLF is dropped first, so a record line that ends the file is still found
    // as the last line.
    if (body.ends_with('\n'))
        body.remove_suffix(1);
    if (body.ends_with('\r'))
        body.remove_suffix(1);
    const auto lineStart = body.rfind('\n') == std::string_view::npos ? 0 : body.rfind('\n') + 1;
    if (!body.substr(lineStart).starts_with(recordPrefix))
        return std::nullopt;
    return lineStart;
}

} // namespace

std::string nextVersionTexPath(const std::string& path)
{
    const std::filesystem::path given(path);
    const auto folder = given.parent_path();
    const auto base = splitVersion(given.stem().string()).first;
    int highest = 1;
    std::error_code error;
    // A folder that cannot be listed yields no entries, and the result is then _v2. Example:
    // cv.tex, cv_v2.pdf and cv_v3.tex give cv_v4.tex.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto& found = entry.path();
        if (found.extension() != ".tex" && found.extension() != ".pdf")
            continue;
        const auto [stem, number] = splitVersion(found.stem().string());
        if (stem == base)
            highest = std::max(highest, number);
    }
    return (folder / (base + "_v" + std::to_string(highest + 1) + ".tex")).string();
}

std::string texBeside(const std::string& pdfPath)
{
    return std::filesystem::path(pdfPath).replace_extension(".tex").string();
}

std::string withTemplateRecord(std::string_view document, std::string_view templateName)
{
    std::string text(document);
    // The record always starts on a line of its own; an empty document gets only the record line.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text + std::string(recordPrefix) + std::string(templateName) + "\n";
}

std::optional<std::string> recordedTemplate(std::string_view texText)
{
    const auto start = recordStart(texText);
    if (!start)
        return std::nullopt;
    auto name = texText.substr(*start + recordPrefix.size());
    // The name runs to the end of the text, so its line ending is stripped; a record with no name
    // counts as none.
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.remove_suffix(1);
    if (name.empty())
        return std::nullopt;
    return std::string(name);
}

std::optional<std::string> readRecordedTemplate(const std::string& texPath)
{
    const auto text = readWholeFile(texPath, maxCvTexBytes);
    if (!text)
        return std::nullopt;
    return recordedTemplate(*text);
}

std::string_view withoutTemplateRecord(std::string_view texText)
{
    const auto start = recordStart(texText);
    // The view points into the caller's text, which must outlive it.
    return start ? texText.substr(0, *start) : texText;
}

} // namespace kestrova::latex
