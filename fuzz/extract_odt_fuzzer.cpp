// Any bytes read as an ODT archive: the reader gives a text or an error, never a crash.
#include "extract/extract.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)kestrova::extract::extractODTBytes({ reinterpret_cast<const char*>(data), size });
    return 0;
}
