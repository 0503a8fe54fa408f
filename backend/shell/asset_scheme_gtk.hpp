#pragma once

#include <webkit2/webkit2.h>

namespace kestrova::shell {

// Serves the embedded page under the page's scheme: "/" answers index.html,
// every other path its embedded file, anything else 404.
void registerAssetScheme(WebKitWebContext* context);

} // namespace kestrova::shell
