// Any bytes as the content or styles part of an ODT, past the archive: the
// decoders give a text or nothing, never a crash.
#include "extract/odt_xml.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    (void)kestrova::extract::decodeOdtStyles(xml);
    const auto content = kestrova::extract::decodeOdtContent(xml);
    // Only `text:s` may make the text longer than its XML, by a bounded count.
    if (content && content->body.size() + content->footnotes.size() + content->endnotes.size() > xml.size() * 200)
        std::abort();
    return 0;
}
