#pragma once
// How the web engine is tuned for this app: memory pressure and the view's
// settings (features off, timers never throttled).

#include "gobject_ptr.hpp"

#include <webkit2/webkit2.h>

namespace vesk::platform {

// A new settings object; the caller frees it.
WebKitMemoryPressureSettings* memory_pressure_settings();

// The web view's settings; developer tools only in the test build.
gtk::gobject_ptr<WebKitSettings> create_web_settings(bool automation);

} // namespace vesk::platform
