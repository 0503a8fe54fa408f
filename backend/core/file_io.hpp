#pragma once

#include "core/error.hpp"

#include <cstddef>
#include <limits>
#include <string>

namespace kestrova {

// Reads a whole file. The error text is the system's description of the failure.
// With a limit, a file larger than `maxBytes` fails with a text that says so.
Result<std::string> readWholeFile(const std::string& path,
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// Writes a whole file, creating it with the given permission bits (before the
// process's file-creation mask) or truncating it.
Status writeWholeFile(const std::string& path, std::string_view data, unsigned mode = 0644);

// The system's text for an errno value.
std::string systemErrorText(int errorNumber);

} // namespace kestrova
