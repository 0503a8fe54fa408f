#pragma once

#include <string>
#include <string_view>

namespace kestrova::latex {

// The message of a generation whose last reply was cut off before the end
// of the document.
std::string truncatedReplyMessage(int attempts, std::string_view reason);

// The message of a generation whose documents all lost the photo's place.
std::string photoNotPlacedMessage(int attempts);

// The message of a wanted photo that cannot be read.
std::string unreadablePhotoMessage(std::string_view cause);

} // namespace kestrova::latex
