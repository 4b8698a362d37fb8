// The baseline for the start-up and memory benchmarks: a bare WebKitGTK
// window of the same size that loads the same UI files straight from disk
// (ui/dist) through a plain custom scheme, and reports its first paint the
// same way veskapp --report-loads does.
//   bare_webkit <ui/dist folder>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

static std::string g_root;

static const char* type_of(const std::string& path) {
    const auto ends = [&](const char* ext) {
        const std::string e = ext;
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
    if (path == "/" || !g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) {
        path = "/index.html";
        file = g_root + path;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    g_file_get_contents(file.c_str(), &contents, &length, nullptr);
    GInputStream* stream = g_memory_input_stream_new_from_data(contents, length, g_free);
    webkit_uri_scheme_request_finish(request, stream, length, type_of(path));
    g_object_unref(stream);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    static bool reported = false;
    if (event != WEBKIT_LOAD_FINISHED || reported)
        return;
    reported = true;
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
    gtk_init(nullptr, nullptr);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "bare", on_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1600, 900);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/");
    gtk_main();
    return 0;
}
