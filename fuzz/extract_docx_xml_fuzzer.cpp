// Any bytes as the main document part of a DOCX, past the archive (whose
// checksums keep most mutated archives from reaching the XML): the decoder, and
// the tag stripping that stands in when it gives up.
#include "extract/docx_xml.hpp"
#include "extract/extract.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    const auto paragraphs = kestrova::extract::documentParagraphs(xml);
    const std::string stripped = kestrova::extract::stripXMLTags(xml);
    // Decoded text is never longer than the XML it came from (a tab or break
    // element is longer than the character it becomes).
    if (paragraphs && paragraphs->size() > xml.size())
        std::abort();
    if (stripped.size() > xml.size())
        std::abort();
    return 0;
}
