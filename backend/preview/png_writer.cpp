/*
 * Encodes a 32-bit ARGB picture as an 8-bit RGB PNG in memory with libpng. libpng's output
 * callback appends to a std::string. Its error callback stores the message and jumps back to the
 * setjmp in encodePng, which then frees libpng's structures and fails with that message.
 */
#include "preview/png_writer.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace kestrova::preview {

namespace {

// libpng's write callback: the I/O pointer is the string in which encodePng collects the PNG.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) { }

// libpng reports errors through a jump; the message is kept for the caller.
void onError(png_structp png, png_const_charp message)
{
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message ? message : "unknown error";
    // Does not return: control resumes at encodePng's setjmp.
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) { }

} // namespace

Result<std::string> encodePng(const Pixels& pixels)
{
    // Each row must hold at least width four-byte pixels.
    if (!pixels.data || pixels.width <= 0 || pixels.height <= 0 || pixels.stride < pixels.width * 4)
        return fail("cannot encode PNG: no picture");

    std::string errorText;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errorText, onError, onWarning);
    if (!png)
        return fail("cannot encode PNG: out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return fail("cannot encode PNG: out of memory");
    }

    // Everything libpng may jump over is made before setjmp and freed after.
    std::string encoded;
    std::vector<png_byte> row(static_cast<std::size_t>(pixels.width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        // Frees libpng's structures on the error path as well.
        png_destroy_write_struct(&png, &info);
        return fail("cannot encode PNG: " + errorText);
    }
    png_set_write_fn(png, &encoded, appendBytes, flushNothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height), 8,
        PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y) {
        const unsigned char* source = pixels.data + static_cast<std::size_t>(y) * pixels.stride;
        for (int x = 0; x < pixels.width; ++x) {
            std::uint32_t word;
            // The word is copied rather than cast, so rows need no alignment. The shifts then pick
            // red, green and blue out of 0xAARRGGBB and drop alpha: 0xFF336699 gives 0x33, 0x66,
            // 0x99.
            std::memcpy(&word, source + static_cast<std::size_t>(x) * 4, 4);
            row[x * 3] = static_cast<png_byte>(word >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(word >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(word);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return encoded;
}

} // namespace kestrova::preview
