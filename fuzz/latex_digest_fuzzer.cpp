// Any bytes read as a pdflatex log and as the document it came from: the
// digest gives a text, never a crash.
#include "latex/error_digest.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto half = bytes.size() / 2;
    (void)kestrova::latex::digestLatexLog(bytes, bytes.substr(half), bytes.substr(half));
    return 0;
}
