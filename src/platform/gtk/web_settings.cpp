#include "web_settings.hpp"

#include <string>

namespace vesk::platform {
namespace {

// Engine features that slow timers of hidden or covered pages; reminders
// must keep their one-second tick while the window is minimized.
constexpr const char* throttling_features[] = {"HiddenPageDOMTimerThrottling",
                                               "DOMTimersThrottling"};

} // namespace

// The engine's default limit follows the machine's memory (up to 3 GiB) and
// starts freeing caches only at a third of it. A planner page needs far less,
// so it frees them early; there is no kill threshold, since a killed page
// would lose its timers.
WebKitMemoryPressureSettings* memory_pressure_settings() {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, 1024); // MiB
    webkit_memory_pressure_settings_set_conservative_threshold(settings, 0.2);
    webkit_memory_pressure_settings_set_strict_threshold(settings, 0.35);
    return settings;
}

gtk::gobject_ptr<WebKitSettings> create_web_settings(bool automation) {
    auto settings = gtk::gobject_ptr<WebKitSettings>::adopt(webkit_settings_new());
    g_object_set(settings.get(), "enable-developer-extras", automation ? TRUE : FALSE,
                 "enable-write-console-messages-to-stdout", automation ? TRUE : FALSE,
                 "javascript-can-access-clipboard", TRUE, "enable-back-forward-navigation-gestures",
                 FALSE, nullptr);
    // Engine features the UI never uses (its one sound is an <audio>
    // element); off, they load no code and hold no memory.
    g_object_set(settings.get(), "enable-page-cache", FALSE, "enable-webgl", FALSE,
                 "enable-webaudio", FALSE, "enable-media-stream", FALSE, "enable-webrtc", FALSE,
                 "enable-mediasource", FALSE, "enable-encrypted-media", FALSE,
                 "enable-media-capabilities", FALSE, "enable-dns-prefetching", FALSE,
                 "enable-html5-database", FALSE, "enable-offline-web-application-cache", FALSE,
                 nullptr);
    // Flat boxes and text draw as fast on the CPU; a GL context would cost
    // the web process tens of MiB (and a shader cache on disk).
    g_object_set(settings.get(), "hardware-acceleration-policy",
                 WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const std::string id = webkit_feature_get_identifier(feature);
        for (const char* name : throttling_features) {
            if (id == name)
                webkit_settings_set_feature_enabled(settings.get(), feature, FALSE);
        }
    }
    webkit_feature_list_unref(features);
    return settings;
}

} // namespace vesk::platform
