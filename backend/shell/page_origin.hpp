#pragma once

#include <string_view>

namespace kestrova::shell {

// The page is served from its own scheme; "kestrova://app" is its one origin.
inline constexpr const char* pageScheme = "kestrova";
inline constexpr std::string_view pageOrigin = "kestrova://app";
inline constexpr const char* pageAddress = "kestrova://app/";

// True for an address inside the page's own origin.
inline bool isPageAddress(std::string_view uri)
{
    return uri == pageOrigin || (uri.starts_with(pageOrigin) && uri.substr(pageOrigin.size()).starts_with('/'));
}

} // namespace kestrova::shell
