// Any bytes read as a PDF's text, the user's data and a template: the
// comparison gives warnings, never a crash.
#include "latex/verify.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto third = bytes.size() / 3;
    const kestrova::latex::VerificationInput input { std::string(bytes.substr(third, third)), {}, {} };
    (void)kestrova::latex::verifyGeneratedText(bytes.substr(0, third), input, bytes.substr(2 * third));
    return 0;
}
