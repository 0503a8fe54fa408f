#pragma once

#include "core/error.hpp"
#include "core/records.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace kestrova::latex {

// One template the program knows: its file in "templates", the name shown to
// the user and its picture in "template_previews".
struct CatalogueRow {
    std::string_view file;
    std::string_view label;
    std::string_view preview;
};

inline constexpr std::array<CatalogueRow, 5> templateCatalogue { {
    { "corvel.tex", "Corvel", "corvel.png" },
    { "elegant.tex", "Elegant", "elegant.png" },
    { "render.tex", "Render", "render.png" },
    { "swe.tex", "SWE", "swe.png" },
    { "two-column.tex", "Two Column", "two-column.png" },
} };

// True when the name is the file name of one of the catalogue's templates.
bool isCatalogueTemplate(std::string_view name);

// The name shown for a catalogue template's file ("corvel.tex" -> "Corvel");
// empty for any other name.
std::string_view templateLabel(std::string_view file);

// The installed templates in catalogue order, each with its preview as a PNG
// data URL (empty when the picture cannot be read). Fails when none is installed.
Result<std::vector<Template>> GetTemplates();

} // namespace kestrova::latex
