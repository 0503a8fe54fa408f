#pragma once

#include "core/error.hpp"

#include <string>
#include <string_view>

namespace kestrova::latex {

// The template's photo marker: a LaTeX comment line, so a template that keeps
// it compiles without a photo.
inline constexpr std::string_view photoMarker = "%% PHOTO_PLACEHOLDER";

// Name of the photo copy beside the .tex file: "cv_photo_profile" followed by
// the photo's extension in lower case ("C:\Photos\Me.JPG" -> "cv_photo_profile.jpg";
// no dot in the last path element -> "cv_photo_profile").
std::string photoCopyName(std::string_view photoPath);

// Copies the photo beside the .tex file and turns every marker into a call of
// \cvphoto; without a usable photo the markers are removed instead.
Status injectPhoto(const std::string& texPath, const std::string& photoPath);

// Deletes every photo marker; the rest of its line stays.
Status removePlaceholder(const std::string& texPath);

// Replaces the typographic characters by their LaTeX forms and removes
// control characters other than tab, line feed and carriage return.
Status sanitize(const std::string& texPath);

// The text transformation of sanitize.
std::string sanitizeText(std::string_view text);

// Copies a file, creating or truncating the destination (0666 before the
// file-creation mask). A destination that is the source itself is left as it is.
Status copyFile(const std::string& source, const std::string& destination);

} // namespace kestrova::latex
