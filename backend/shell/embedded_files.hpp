#pragma once

#include <span>
#include <string_view>

namespace kestrova::shell {

// A file carried inside the executable: its path from the root of its folder
// ("/index.html", "/assets/index-1a2b.js"), its MIME type and its bytes.
struct EmbeddedFile {
    std::string_view path;
    std::string_view mimeType;
    std::string_view bytes;
};

// The built page (frontend/dist), generated at build time.
std::span<const EmbeddedFile> pageAssets();

// The window icons (packaging/icons/hicolor/<N>x<N>/apps), generated at build time.
std::span<const EmbeddedFile> windowIcons();

} // namespace kestrova::shell
