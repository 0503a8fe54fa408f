// Any bytes as a header, footer, notes or relationships part of a DOCX, past
// the archive: the decoders give a result or nothing, never a crash.
#include "extract/docx_package.hpp"
#include "extract/docx_xml.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    const auto story = kestrova::extract::decodeHeaderFooter(xml);
    if (story && story->size() > xml.size())
        std::abort();
    (void)kestrova::extract::decodeNotes(xml);
    if (const auto relationships = kestrova::extract::decodeRelationships(xml, "word/document.xml")) {
        // A resolved target never climbs out of the package.
        for (const auto& relationship : *relationships) {
            const std::string& target = relationship.target;
            if (target.starts_with("/") || target == ".." || target.starts_with("../") || target.find("/../") != std::string::npos
                || target.ends_with("/.."))
                std::abort();
        }
    }
    return 0;
}
