#pragma once

#include "latex/checker.hpp"

#include <string>
#include <string_view>

namespace kestrova::latex {

struct PhotoPlacement {
    std::string text;
    PhotoOutcome outcome = PhotoOutcome::NotWanted;
};

// Makes the document call \cvphoto{photoFileName} exactly once: at the first
// photo marker; without a marker, in place of the first \cvphoto call the
// model wrote (whatever file it named); without either, where the
// template's marker stood, found by the template lines around it. Other
// markers and calls go. An empty photoFileName leaves the document as it is.
PhotoPlacement placePhoto(std::string_view source, std::string_view templateText, std::string_view photoFileName);

} // namespace kestrova::latex
