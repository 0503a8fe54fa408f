#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::latex {

// A CV and the versions refined from it share one stem in the output folder:
// "cv_kestrova_20260101_120000.tex", then "…_v2.tex", "…_v3.tex"; each .tex
// has its PDF beside it.

// The .tex of the next version of the CV whose .tex (or PDF) is given: one
// more than the highest version of its stem found in its folder, at least 2.
// Any version of the stem may be given.
std::string nextVersionTexPath(const std::string& path);

// The .tex file beside a CV's PDF ("…/cv.pdf" -> "…/cv.tex").
std::string texBeside(const std::string& pdfPath);

// A CV's .tex is a few tens of kilobytes; anything far larger is not one.
inline constexpr std::size_t maxCvTexBytes = 4 * 1024 * 1024;

// The document with a last line that records the template it fills, so the
// list of CVs can say it later. It follows \end{document}, where pdflatex
// reads nothing, and leaves the line numbers of its errors as they were.
std::string withTemplateRecord(std::string_view document, std::string_view templateName);

// The template named by the record line at the end of a .tex, when it has one.
std::optional<std::string> recordedTemplate(std::string_view texText);

// The template recorded in the .tex file at `texPath`; none when the file
// cannot be read or has no record.
std::optional<std::string> readRecordedTemplate(const std::string& texPath);

// The document without its record line (unchanged when it has none).
std::string_view withoutTemplateRecord(std::string_view texText);

} // namespace kestrova::latex
