// The baseline for the start-up, memory and idle benchmarks: a bare
// WebKitGTK window of the same size that loads files straight from a folder
// (ui/dist, or a static or clock page) through a plain custom scheme, and
// reports its first paint the same way veskapp --report-loads does.
//
// A floor must be set up like the app in everything but the app's own work:
// the same web settings, drawing policy, cache model and memory-pressure
// settings as the app's own (src/platform/gtk/; keep the two in step).
//   bare_webkit <folder>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

// Set once in main() before any request can arrive, then only read. It is joined to request paths
// by plain concatenation, so the slash that begins each path is the separator.
static std::string g_root;

// The suffix match is case-sensitive, and every ending not listed here is sent as HTML.
static const char* type_of(const std::string& path) {
    const auto ends = [&](const char* ext) {
        const std::string e = ext;
        // The size test must come first: the subtraction is unsigned, so for a path shorter than
        // the extension it would wrap to a huge position and compare() would throw.
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".js"))
        return "text/javascript";
    if (ends(".css"))
        return "text/css";
    if (ends(".svg"))
        return "image/svg+xml";
    if (ends(".wav"))
        return "audio/x-wav";
    return "text/html";
}

static void on_request(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    std::string file = g_root + path;
    // A path with no regular file behind it gets the start page, as a client-side route would
    // need. Both variables change together because type_of() reads path further down: a request
    // for "/notes" must be typed as "/index.html".
    if (path == "/" || !g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) {
        path = "/index.html";
        file = g_root + path;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    g_file_get_contents(file.c_str(), &contents, &length, nullptr);
    // The stream takes ownership of contents and releases it with g_free, so the buffer must not
    // be freed here. WebKit holds its own reference while it reads, which is why the local one can
    // be dropped right after the finish call.
    GInputStream* stream = g_memory_input_stream_new_from_data(contents, length, g_free);
    webkit_uri_scheme_request_finish(request, stream, length, type_of(path));
    g_object_unref(stream);
}

// As the app's settings: engine features it never uses off, CPU drawing,
// no timer throttling (background mode keeps the page's timers running).
static WebKitSettings* app_like_settings() {
    WebKitSettings* settings = webkit_settings_new();
    // The list is variadic and is read in name and value pairs up to the closing nullptr. The
    // caller owns the returned settings object.
    g_object_set(settings, "javascript-can-access-clipboard", TRUE,
                 "enable-back-forward-navigation-gestures", FALSE, "enable-page-cache", FALSE,
                 "enable-webgl", FALSE, "enable-webaudio", FALSE, "enable-media-stream", FALSE,
                 "enable-webrtc", FALSE, "enable-mediasource", FALSE, "enable-encrypted-media",
                 FALSE, "enable-media-capabilities", FALSE, "enable-dns-prefetching", FALSE,
                 "enable-html5-database", FALSE, "enable-offline-web-application-cache", FALSE,
                 "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
                 nullptr);
    // The timer switches are looked up by identifier among the engine's features. An identifier
    // that the installed engine does not list simply matches nothing, and no error is reported.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const std::string id = webkit_feature_get_identifier(feature);
        if (id == "HiddenPageDOMTimerThrottling" || id == "DOMTimersThrottling")
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    // The features belong to the list, so it is released only after the loop has finished with
    // them.
    webkit_feature_list_unref(features);
    return settings;
}

// The data manager and the pressure settings can only be given to a context at construction, hence
// g_object_new() with both. The caller owns the returned context.
static WebKitWebContext* app_like_context() {
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    // The limit is in megabytes and the thresholds are fractions of it: 1024 * 0.2 is about 205 MB
    // for the conservative stage and 1024 * 0.35 about 358 MB for the strict one.
    webkit_memory_pressure_settings_set_memory_limit(pressure, 1024);
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.2);
    webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.35);
    const std::string data = std::string(g_get_user_data_dir()) + "/bare-webkit";
    const std::string cache = std::string(g_get_user_cache_dir()) + "/bare-webkit";
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                    data_manager, "memory-pressure-settings",
                                                    pressure, nullptr));
    // The context keeps its own reference to the manager and its own copy of the pressure
    // settings, so both local ones end here.
    g_object_unref(data_manager);
    webkit_memory_pressure_settings_free(pressure);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    // One report per process: a later load in the same view finishes without printing.
    static bool reported = false;
    if (event != WEBKIT_LOAD_FINISHED || reported)
        return;
    reported = true;
    // The first animation callback runs before its frame is painted. The second runs when the next
    // frame begins, so the promise resolves only after one frame has gone through. The -1 says
    // that the script is null-terminated.
    webkit_web_view_call_async_javascript_function(
        view,
        "return await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => "
        "r(1))));",
        -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, &error))
                g_object_unref(value);
            g_clear_error(&error);
            // Wall-clock microseconds since the Unix epoch, which another process can compare with
            // a start time it took itself. The flush matters when stdout is a pipe: the text would
            // otherwise sit in the buffer while the main loop keeps running.
            std::printf("first-paint %lld\n", static_cast<long long>(g_get_real_time()));
            std::fflush(stdout);
        },
        nullptr);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_webkit <ui/dist folder>\n");
        return 2;
    }
    g_root = argv[1];
    {
        // As the app: the network process frees its caches early too.
        WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_memory_limit(pressure, 1024);
        webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.2);
        webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.35);
        // This applies to network processes started later, so it has to come before
        // app_like_context() creates the data manager.
        webkit_website_data_manager_set_memory_pressure_settings(pressure);
        webkit_memory_pressure_settings_free(pressure);
    }
    gtk_init(nullptr, nullptr);
    WebKitWebContext* context = app_like_context();
    // The handler must be in place before the load below, or the address would have no one to
    // answer it.
    webkit_web_context_register_uri_scheme(context, "bare", on_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure makes pages of this scheme count as a secure context, and CORS-enabled lets them make
    // cross-origin style requests such as module script loads.
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1600, 900);
    WebKitSettings* settings = app_like_settings();
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    // The view holds its own reference by now.
    g_object_unref(settings);
    gtk_container_add(GTK_CONTAINER(window), view);
    // Connected before the load starts, so the finished event cannot be missed.
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/");
    gtk_main();
    return 0;
}
