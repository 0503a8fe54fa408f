#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::latex {

// What the checker knows besides the document.
struct CheckContext {
    // The template the document fills: its macros, font encodings and photo marker.
    std::string templateText;
    // The name of the photo copy beside the .tex file; empty when no photo is wanted.
    std::string photoFileName;
    // Whether the TeX installation has a package; empty means every package is there.
    std::function<bool(std::string_view name)> packageInstalled;
    // Whether the TeX installation has a font encoding ("T2A"); empty means every one.
    std::function<bool(std::string_view encoding)> encodingInstalled;
};

// A call of a template macro with fewer arguments than its definition takes.
struct ShortCall {
    std::string macro;
    int required = 0;
    int given = 0;
    std::size_t line = 0;
};

enum class PhotoOutcome {
    NotWanted,
    // The document calls \cvphoto with the photo copy's name exactly once.
    Placed,
    // The template has no place for a photo.
    TemplateHasNoPhoto,
    // The template has one, but the document has neither the marker nor a
    // place where the marker stood.
    NotPlaced,
};

struct CheckResult {
    // The document as it goes to pdflatex.
    std::string source;
    // Texts for the user about what was changed or looks wrong.
    std::vector<std::string> notices;
    // Packages the document loaded that the TeX installation lacks (removed).
    std::vector<std::string> missingPackages;
    std::vector<ShortCall> shortCalls;
    PhotoOutcome photo = PhotoOutcome::NotWanted;
    // Characters the fonts cannot print, left out (each once, in order met).
    std::vector<std::string> droppedCharacters;
};

// Prepares a model's document for pdflatex without asking the model: escapes
// special characters in running text, takes font encodings the TeX
// installation lacks out of fontenc, replaces or drops characters the
// remaining encodings cannot print, removes packages the TeX
// installation lacks together with their commands, reports template macros
// called with too few arguments, and places the photo call. A template, or a
// correct filling of one, comes back unchanged and without notices.
CheckResult checkDocument(std::string_view source, const CheckContext& context);

} // namespace kestrova::latex
