#pragma once

#include <string>
#include <string_view>

namespace kestrova::latex {

// The LaTeX document found in a model's reply, and whether it is whole.
struct DocumentChoice {
    std::string source;
    // The reply stopped before the document's end: it is not worth repairing,
    // the document has to be asked for again.
    bool truncated = false;
    // Why the document counts as cut off, for the user; empty when whole.
    std::string truncationReason;
};

// Chooses the document in a reply: the last fenced block that holds one; else
// the last complete \documentclass … \end{document} span whose \documentclass
// starts a line and is followed by its argument (not a sentence that names
// it); else what follows the last such \documentclass. `finishReason` is the
// service's word for why the model stopped; anything but "STOP" means cut
// off, empty means unknown.
DocumentChoice chooseDocument(std::string_view reply, std::string_view finishReason);

} // namespace kestrova::latex
