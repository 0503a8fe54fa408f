#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

// Separator between the entries of PATH-like lists on this system.
inline constexpr char pathListSeparator = ':';

// Looks for an executable called `name` in the entries of a PATH value, in
// order. Only absolute entries are searched: an empty or relative entry would
// resolve against the working folder, and a program found that way is refused.
// A match must be a regular file this process may execute. Gives the entry
// joined with the name, cleaned of redundant separators.
std::optional<std::string> findExecutableInPath(std::string_view name, std::string_view pathValue);

} // namespace kestrova::platform
