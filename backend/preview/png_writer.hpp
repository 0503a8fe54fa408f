#pragma once

#include "core/error.hpp"

#include <cstdint>
#include <string>

namespace kestrova::preview {

// Pixels of an opaque picture as 32-bit words 0xAARRGGBB in native byte
// order, `stride` bytes from one row to the next.
struct Pixels {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// The picture as an 8-bit RGB PNG, compressed for speed rather than size:
// previews are made on demand and shown at once.
Result<std::string> encodePng(const Pixels& pixels);

} // namespace kestrova::preview
