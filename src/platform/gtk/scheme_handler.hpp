#pragma once
// The app's own scheme: serves the compiled-in UI to the web view.

#include <webkit2/webkit2.h>

namespace vesk::platform {

// Registers the scheme on `context` as secure and CORS-enabled.
void register_app_scheme(WebKitWebContext* context);

} // namespace vesk::platform
