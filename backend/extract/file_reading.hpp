#pragma once

#include "core/error.hpp"

#include <string>

namespace kestrova::extract {

// Reads a whole imported file, at most maxFileBytes of it. A file that is
// already larger is refused before anything is read.
Result<std::string> readImportedFile(const std::string& path);

} // namespace kestrova::extract
