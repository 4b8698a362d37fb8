// GTK 3 + WebKitGTK backend of the window shell. One function, connect_view(),
// wires the web view's signals to small named handlers; each handler gets the
// app object as user data and keeps exceptions from crossing into C.

#include "../shell.hpp"

#include "../../app_identity.hpp"
#include "../../assets/asset_server.hpp"
#include "../../autostart.hpp"
#include "../../backup/backup_store.hpp"
#include "../../bridge/bridge_script.hpp"
#include "../../bridge/command_dispatch.hpp"
#include "../../crash_recovery.hpp"
#include "../../data_folder.hpp"
#include "../../instance_lock.hpp"
#include "../../navigation_policy.hpp"
#include "../../reminder_notification.hpp"
#include "desktop_color_scheme.hpp"
#include "desktop_notifier.hpp"
#include "embedded_icon.hpp"
#include "gobject_ptr.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk::platform {
namespace {

using gtk::gobject_ptr;

// How long the close flow may take before the process quits regardless
// (a hung web process must not keep the app alive).
constexpr guint close_timeout_ms = 4000;

// Engine features that slow timers of hidden or covered pages; reminders
// must keep their one-second tick while the window is minimized.
constexpr const char* throttling_features[] = {"HiddenPageDOMTimerThrottling",
                                               "DOMTimersThrottling"};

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

void log_error(const char* where, const GError* error) {
    std::fprintf(stderr, "veskapp: %s: %s\n", where, error ? error->message : "unknown error");
}

template <typename F> void guarded(const char* where, F&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veskapp: %s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "veskapp: %s: unexpected failure\n", where);
    }
}

class app {
  public:
    app(const run_options& options, GtkApplication* application)
        : m_automation(options.automation), m_report_loads(options.report_loads),
          m_start_hidden(options.background), m_application(application) {}
    app(const app&) = delete;
    app& operator=(const app&) = delete;

    ~app() {
        for (const guint id : m_signal_sources)
            g_source_remove(id);
        if (m_close_timeout)
            g_source_remove(m_close_timeout);
        if (m_quit_idle)
            g_source_remove(m_quit_idle);
        m_notifier.reset();
        m_color_scheme.reset();
        if (m_application) {
            g_signal_handlers_disconnect_by_data(m_application, this);
            g_action_map_remove_action(G_ACTION_MAP(m_application), "quit");
        }
        // Destroying the window tears down the view, which still emits
        // signals; none may reach this half-destroyed object.
        if (m_view)
            g_signal_handlers_disconnect_by_data(m_view.get(), this);
        if (m_content)
            g_signal_handlers_disconnect_by_data(m_content.get(), this);
        if (m_context)
            g_signal_handlers_disconnect_by_data(m_context.get(), this);
        if (m_window) {
            g_signal_handlers_disconnect_by_data(m_window.get(), this);
            gtk_widget_destroy(GTK_WIDGET(m_window.get()));
        }
    }

    void set_up() {
        create_context();
        if (m_automation) {
            // The WebDriver session asks for the view; it must be built with
            // the automation flag, so nothing is created before that.
            webkit_web_context_set_automation_allowed(m_context.get(), TRUE);
            g_signal_connect(m_context.get(), "automation-started",
                             G_CALLBACK(on_automation_started), this);
        } else {
            create_window_and_view();
            load_start_page();
        }
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            m_signal_sources.push_back(g_unix_signal_add(signal, on_unix_signal, this));
        connect_application();
        GDBusConnection* bus = m_application
                                   ? g_application_get_dbus_connection(G_APPLICATION(m_application))
                                   : nullptr;
        m_color_scheme = std::make_unique<desktop_color_scheme>(bus);
        auto icon = load_window_icon();
        m_notifier = std::make_unique<desktop_notifier>(
            m_application ? g_application_get_dbus_connection(G_APPLICATION(m_application))
                          : nullptr,
            icon.get(), [this](const std::string& id, notification_action action) {
                on_notification_action(id, action);
            });
    }

    int run() {
        gtk_main();
        return 0;
    }

  private:
    // --- set-up ---------------------------------------------------------

    void create_context() {
        gobject_ptr<WebKitWebsiteDataManager> data_manager;
        if (const auto folder =
                data_folder_path(g_get_user_data_dir() ? g_get_user_data_dir() : "")) {
            if (g_mkdir_with_parents(folder->c_str(), 0700) != 0)
                throw std::runtime_error("cannot create the data folder " + *folder + ": " +
                                         g_strerror(errno));
            m_backups = std::make_unique<backup::backup_store>(*folder + "/backups",
                                                               backup::system_clock());
            const std::string cache = *folder + "/cache";
            data_manager = gobject_ptr<WebKitWebsiteDataManager>::adopt(
                webkit_website_data_manager_new("base-data-directory", folder->c_str(),
                                                "base-cache-directory", cache.c_str(), nullptr));
        } else {
            // No usable data folder: the engine chooses its own place.
            data_manager = gobject_ptr<WebKitWebsiteDataManager>::adopt(
                webkit_website_data_manager_new(nullptr));
        }
        g_autoptr(WebKitMemoryPressureSettings) pressure = memory_pressure_settings();
        m_context = gobject_ptr<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
            g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(),
                         "memory-pressure-settings", pressure, nullptr)));
        if (!m_context)
            throw std::runtime_error("the web engine could not be started");
        // One document from a compiled-in table, never browsing: the
        // engine's resource and page caches would only hold copies.
        webkit_web_context_set_cache_model(m_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

        const std::string scheme{identity::ui_scheme};
        webkit_web_context_register_uri_scheme(m_context.get(), scheme.c_str(), on_scheme_request,
                                               this, nullptr);
        // Secure (clipboard, crypto) and CORS-enabled (module scripts with
        // crossorigin); not "local", which would block those modules.
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context.get());
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

        g_signal_connect(m_context.get(), "download-started", G_CALLBACK(on_download_started),
                         this);
    }

    gobject_ptr<WebKitSettings> create_settings() const {
        auto settings = gobject_ptr<WebKitSettings>::adopt(webkit_settings_new());
        g_object_set(settings.get(), "enable-developer-extras", m_automation ? TRUE : FALSE,
                     "enable-write-console-messages-to-stdout", m_automation ? TRUE : FALSE,
                     "javascript-can-access-clipboard", TRUE,
                     "enable-back-forward-navigation-gestures", FALSE, nullptr);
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

    void create_window_and_view() {
        m_content = gobject_ptr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
        const std::string channel{bridge::channel_name};
        if (!webkit_user_content_manager_register_script_message_handler_with_reply(
                m_content.get(), channel.c_str(), nullptr))
            throw std::runtime_error("the command bridge could not be registered");
        const std::string signal = "script-message-with-reply-received::" + channel;
        g_signal_connect(m_content.get(), signal.c_str(), G_CALLBACK(on_bridge_message), this);
        const std::string script{bridge::page_script};
        WebKitUserScript* user_script =
            webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content.get(), user_script);
        webkit_user_script_unref(user_script);

        auto settings = create_settings();
        // Reminders sound from a timer, without a user gesture.
        auto policies = gobject_ptr<WebKitWebsitePolicies>::adopt(
            webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
        auto* view = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(), "user-content-manager",
            m_content.get(), "settings", settings.get(), "website-policies", policies.get(),
            "is-controlled-by-automation", m_automation ? TRUE : FALSE, nullptr));
        m_view = gobject_ptr<WebKitWebView>::ref_sink(view);

        const auto& config = identity::main_window;
        auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        m_window = gobject_ptr<GtkWindow>::ref_sink(window);
        const std::string title{config.title};
        gtk_window_set_title(window, title.c_str());
        gtk_window_set_default_size(window, config.width, config.height);
        gtk_window_set_resizable(window, config.resizable);
        gtk_window_set_decorated(window, config.decorated);
        const std::string role{config.label};
        gtk_window_set_role(window, role.c_str());
        if (auto icon = load_window_icon())
            gtk_window_set_icon(window, icon.get());
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

        connect_window();
        connect_view();
        gtk_widget_show(GTK_WIDGET(view));
        if (!m_start_hidden)
            gtk_widget_show(GTK_WIDGET(window));
        gtk_widget_grab_focus(GTK_WIDGET(view));
    }

    static gobject_ptr<GdkPixbuf> load_window_icon() {
        const auto bytes = window_icon_png();
        auto loader = gobject_ptr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
        GError* error = nullptr;
        if (!gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error) ||
            !gdk_pixbuf_loader_close(loader.get(), &error)) {
            log_error("window icon", error);
            g_clear_error(&error);
            return {};
        }
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
        return gobject_ptr<GdkPixbuf>::adopt(pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
    }

    void connect_window() {
        g_signal_connect(m_window.get(), "delete-event", G_CALLBACK(on_delete_event), this);
        g_signal_connect(m_window.get(), "focus-in-event", G_CALLBACK(on_focus_in), this);
    }

    void connect_view() {
        g_signal_connect(m_view.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(m_view.get(), "close", G_CALLBACK(on_view_close), this);
        g_signal_connect(m_view.get(), "load-changed", G_CALLBACK(on_load_changed), this);
        g_signal_connect(m_view.get(), "web-process-terminated",
                         G_CALLBACK(on_web_process_terminated), this);
    }

    void load_start_page() {
        const std::string start{identity::ui_start_address};
        webkit_web_view_load_uri(m_view.get(), start.c_str());
    }

    // --- the desktop: other starts, session end, notifications ---------

    void connect_application() {
        if (!m_application)
            return;
        // A second start hands over here: plain starts show the window,
        // --quit activates "quit".
        g_signal_connect(m_application, "activate", G_CALLBACK(on_activate), this);
        auto quit = gobject_ptr<GSimpleAction>::adopt(g_simple_action_new("quit", nullptr));
        g_signal_connect(quit.get(), "activate", G_CALLBACK(on_quit_action), this);
        g_action_map_add_action(G_ACTION_MAP(m_application), G_ACTION(quit.get()));
        // Logout: close durably before the session ends our processes.
        g_signal_connect(m_application, "query-end", G_CALLBACK(on_query_end), this);
    }

    void show_window() {
        if (!m_window || m_closing)
            return;
        gtk_widget_show(GTK_WIDGET(m_window.get()));
        gtk_window_present(m_window.get());
    }

    static void on_activate(GApplication*, gpointer data) {
        guarded("activate", [&] { static_cast<app*>(data)->show_window(); });
    }

    static void on_quit_action(GSimpleAction*, GVariant*, gpointer data) {
        guarded("quit", [&] { static_cast<app*>(data)->begin_close(); });
    }

    static void on_query_end(GtkApplication*, gpointer data) {
        guarded("session end", [&] { static_cast<app*>(data)->begin_close(); });
    }

    void on_notification_action(const std::string& id, notification_action action) {
        guarded("notification action", [&] {
            if (action == notification_action::show)
                show_window();
            if (!m_view)
                return;
            const std::string script = action_event_script(id, action);
            webkit_web_view_evaluate_javascript(m_view.get(), script.c_str(), -1, nullptr, nullptr,
                                                nullptr, nullptr, nullptr);
        });
    }

    // --- closing --------------------------------------------------------

    // Closing unloads the page first, so the engine commits every storage
    // write before the process goes; the timeout covers a hung web process.
    void begin_close() {
        if (m_closing)
            return;
        m_closing = true;
        m_close_timeout = g_timeout_add(close_timeout_ms, on_close_timeout, this);
        if (!m_view) {
            gtk_main_quit();
            return;
        }
        webkit_web_view_try_close(m_view.get());
    }

    void finish_close() {
        if (m_quitting)
            return;
        m_quitting = true;
        gtk_main_quit();
    }

    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
        guarded("close", [&] {
            auto* self = static_cast<app*>(data);
            // In background mode the page keeps running (and reminding)
            // behind a hidden window; a new start or a notification shows it.
            if (self->m_background_mode && !self->m_closing)
                gtk_widget_hide(GTK_WIDGET(self->m_window.get()));
            else
                self->begin_close();
        });
        return TRUE; // the window goes only after the page has been unloaded
    }

    static void on_view_close(WebKitWebView* view, gpointer data) {
        guarded("close", [&] {
            auto* self = static_cast<app*>(data);
            self->m_closing = true;
            gtk_widget_hide(GTK_WIDGET(self->m_window.get()));
            webkit_web_view_load_uri(view, "about:blank");
        });
    }

    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<app*>(data);
        if (self->m_report_loads && !self->m_closing) {
            if (event == WEBKIT_LOAD_STARTED)
                report_load_event("load-started");
            else if (event == WEBKIT_LOAD_FINISHED)
                report_first_paint(view);
        }
        if (!self->m_closing || event != WEBKIT_LOAD_FINISHED)
            return;
        const char* uri = webkit_web_view_get_uri(view);
        if (uri && std::string_view(uri) == "about:blank")
            self->finish_close();
    }

    // Reported for every load: the benchmark takes the first paint, the crash
    // tests count the loads.
    static void report_load_event(const char* what) {
        std::printf("%s %lld\n", what, static_cast<long long>(g_get_real_time()));
        std::fflush(stdout);
    }

    // Two animation frames after the load, the first frame has been painted.
    static void report_first_paint(WebKitWebView* view) {
        static constexpr char script[] =
            "return await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => "
            "r(1))));";
        webkit_web_view_call_async_javascript_function(
            view, script, -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer) {
                g_autoptr(GError) error = nullptr;
                g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, &error);
                // A web process that ended first has painted nothing.
                if (value)
                    report_load_event("first-paint");
            },
            nullptr);
    }

    static gboolean on_close_timeout(gpointer data) {
        auto* self = static_cast<app*>(data);
        self->m_close_timeout = 0;
        std::fprintf(stderr, "veskapp: the page did not unload in time; quitting\n");
        self->finish_close();
        return G_SOURCE_REMOVE;
    }

    static gboolean on_unix_signal(gpointer data) {
        guarded("signal", [&] { static_cast<app*>(data)->begin_close(); });
        return G_SOURCE_CONTINUE;
    }

    static const char* termination_text(WebKitWebProcessTerminationReason reason) {
        switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "was ended by the host";
        default:
            return "ended for an unknown reason";
        }
    }

    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer data) {
        auto* self = static_cast<app*>(data);
        guarded("web process", [&] {
            if (self->m_closing) {
                self->finish_close();
                return;
            }
            if (self->m_crashes.record(crash_limit::clock::now())) {
                std::fprintf(stderr, "veskapp: the web process %s; reloading the UI\n",
                             termination_text(reason));
                // Loaded anew, not reloaded: a process that ended before the
                // UI's first page was committed leaves nothing to reload.
                const char* shown = webkit_web_view_get_uri(view);
                const std::string address = reload_address(shown ? shown : "");
                webkit_web_view_load_uri(view, address.c_str());
                return;
            }
            std::fprintf(stderr,
                         "veskapp: the web process %s, the third time within a minute; "
                         "showing the error page\n",
                         termination_text(reason));
            const std::string html{crash_page_html};
            const std::string start{identity::ui_start_address};
            webkit_web_view_load_alternate_html(view, html.c_str(), start.c_str(), nullptr);
        });
    }

    // --- app scheme -----------------------------------------------------

    static void finish_with_error(WebKitURISchemeRequest* request, GIOErrorEnum code,
                                  const char* message) {
        g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, code, message);
        webkit_uri_scheme_request_finish_error(request, error);
    }

    // Every request is finished, also when answering it fails: an unfinished
    // one leaves the page's load or fetch waiting for ever.
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
        bool finished = false;
        guarded("app scheme", [&] {
            const char* uri = webkit_uri_scheme_request_get_uri(request);
            if (!uri || !is_ui_address(uri)) {
                finished = true;
                finish_with_error(request, G_IO_ERROR_PERMISSION_DENIED,
                                  "the app scheme serves only its own host");
                return;
            }
            const char* path = webkit_uri_scheme_request_get_path(request);
            auto answer = assets::serve(assets::ui_asset_table(), path ? path : "/");

            // The bytes stay owned by the vector until the stream is done with them.
            auto body = std::make_unique<std::vector<std::uint8_t>>(std::move(answer.body));
            const auto* start = body->data();
            const auto length = body->size();
            GBytes* bytes = g_bytes_new_with_free_func(
                start, length,
                [](gpointer p) {
                    std::unique_ptr<std::vector<std::uint8_t>>(
                        static_cast<std::vector<std::uint8_t>*>(p));
                },
                body.release());
            auto stream =
                gobject_ptr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
            const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
            g_bytes_unref(bytes);

            auto response = gobject_ptr<WebKitURISchemeResponse>::adopt(
                webkit_uri_scheme_response_new(stream.get(), size));
            webkit_uri_scheme_response_set_status(response.get(), answer.status, nullptr);
            webkit_uri_scheme_response_set_content_type(response.get(),
                                                        answer.content_type.c_str());
            SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            // The engine exposes only these headers to the page, so the type
            // goes in both places.
            soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
            soup_message_headers_append(headers, "Access-Control-Allow-Origin",
                                        answer.allow_origin.c_str());
            webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes it
            finished = true;
            webkit_uri_scheme_request_finish_with_response(request, response.get());
        });
        if (!finished)
            finish_with_error(request, G_IO_ERROR_FAILED, "the request could not be answered");
    }

    // --- command bridge -------------------------------------------------

    bool flash_taskbar() {
        if (!m_window)
            return false;
        // Like a taskbar flash that stops on activation: the hint is set only
        // while the window is in the background and cleared on focus.
        if (!gtk_window_is_active(m_window.get()))
            gtk_window_set_urgency_hint(m_window.get(), TRUE);
        return true;
    }

    bool open_backup_folder() {
        const std::string& folder = m_backups->folder();
        if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
            return false;
        GError* error = nullptr;
        const std::string uri =
            gtk::take_string(g_filename_to_uri(folder.c_str(), nullptr, &error));
        if (uri.empty() || !g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
            log_error("open the backup folder", error);
            g_clear_error(&error);
            return false;
        }
        return true;
    }

    static gboolean on_focus_in(GtkWidget* widget, GdkEvent*, gpointer) {
        gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
        return FALSE;
    }

    std::optional<std::string> set_autostart(bool enabled) {
        const char* config = g_get_user_config_dir();
        const auto path = autostart_file_path(config ? config : "");
        if (!path)
            return "the user's config folder is unknown";
        if (!enabled)
            return remove_autostart_file(*path);
        std::error_code error;
        const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return "cannot find this program's file: " + error.message();
        return write_autostart_file(*path, autostart_entry(executable.string()));
    }

    static bool autostart_enabled() {
        const char* config = g_get_user_config_dir();
        const auto path = autostart_file_path(config ? config : "");
        return path && g_file_test(path->c_str(), G_FILE_TEST_EXISTS);
    }

    // The close runs after the call has been answered.
    void quit_soon() {
        if (m_quit_idle)
            return;
        m_quit_idle = g_idle_add(
            [](gpointer data) {
                auto* self = static_cast<app*>(data);
                self->m_quit_idle = 0;
                guarded("quit", [&] { self->begin_close(); });
                return G_SOURCE_REMOVE;
            },
            this);
    }

    bridge::native_actions native_actions() {
        bridge::native_actions actions;
        actions.flash_taskbar = [this] { return flash_taskbar(); };
        actions.notify_reminder = [this](const reminder_notice& notice,
                                         std::function<void(bool)> done) {
            m_notifier->notify(notice, std::move(done));
        };
        actions.set_background_mode = [this](bool enabled) { m_background_mode = enabled; };
        actions.set_autostart = [this](bool enabled) { return set_autostart(enabled); };
        actions.get_autostart = [] { return autostart_enabled(); };
        actions.quit_app = [this] { quit_soon(); };
        actions.backups = m_backups.get();
        actions.open_backup_folder = [this] { return open_backup_folder(); };
        return actions;
    }

    // False when the value cannot be handed to the page.
    static bool send_answer(WebKitScriptMessageReply* reply, JSCContext* context,
                            const bridge::command_answer& answer) {
        if (!answer.ok) {
            webkit_script_message_reply_return_error_message(reply, answer.error.c_str());
            return true;
        }
        const std::string json = answer.value.dump();
        auto value = gobject_ptr<JSCValue>::adopt(jsc_value_new_from_json(context, json.c_str()));
        if (!value)
            return false;
        webkit_script_message_reply_return_value(reply, value.get());
        return true;
    }

    static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer data) {
        auto* self = static_cast<app*>(data);
        // Every call is answered, also when running it fails: an unanswered
        // one leaves the page's promise pending for ever.
        bool replied = false;
        guarded("command bridge", [&] {
            const std::string text =
                jsc_value_is_string(message) ? gtk::take_string(jsc_value_to_string(message)) : "";
            auto actions = self->native_actions();
            // Commands that finish later answer through kept references.
            std::shared_ptr<WebKitScriptMessageReply> kept(webkit_script_message_reply_ref(reply),
                                                           webkit_script_message_reply_unref);
            std::shared_ptr<JSCContext> context(
                JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))), g_object_unref);
            actions.answer_later = [kept, context](const bridge::command_answer& answer) {
                bool sent = false;
                guarded("command bridge",
                        [&] { sent = send_answer(kept.get(), context.get(), answer); });
                if (!sent)
                    webkit_script_message_reply_return_error_message(kept.get(),
                                                                     "The command failed");
            };
            const auto answer = bridge::handle_message(text, actions);
            replied = answer.deferred || send_answer(reply, jsc_value_get_context(message), answer);
        });
        if (!replied)
            webkit_script_message_reply_return_error_message(reply, "The command failed");
        return TRUE;
    }

    // --- navigation -----------------------------------------------------

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE; // responses: the engine shows what it can, downloads the rest
        auto* self = static_cast<app*>(data);
        bool decided = false;
        guarded("navigation", [&] { decided = self->decide_navigation(decision, type); });
        if (!decided)
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    bool decide_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string target = uri ? uri : "";
        const navigation_origin origin{
            .clicked_by_user = webkit_navigation_action_get_navigation_type(action) ==
                                   WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                               webkit_navigation_action_is_user_gesture(action),
            .host_closing = m_closing,
        };
        switch (classify_navigation(target, origin)) {
        case navigation_verdict::allow:
            if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                // The app has one window; a page of ours never opens another.
                webkit_policy_decision_ignore(decision);
            } else {
                webkit_policy_decision_use(decision);
            }
            return true;
        case navigation_verdict::open_external:
            webkit_policy_decision_ignore(decision);
            open_externally(target);
            return true;
        case navigation_verdict::deny:
        default:
            webkit_policy_decision_ignore(decision);
            return true;
        }
    }

    void open_externally(const std::string& uri) {
        GError* error = nullptr;
        if (!gtk_show_uri_on_window(m_window.get(), uri.c_str(), GDK_CURRENT_TIME, &error)) {
            log_error("open link", error);
            g_clear_error(&error);
        }
    }

    // --- downloads (data export) ---------------------------------------

    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
        g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), data);
    }

    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name,
                                          gpointer data) {
        auto* self = static_cast<app*>(data);
        guarded("save dialog", [&] { self->choose_destination(download, suggested_name); });
        return TRUE;
    }

    void choose_destination(WebKitDownload* download, const char* suggested_name) {
        auto dialog = gobject_ptr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
            "保存文件", m_window.get(), GTK_FILE_CHOOSER_ACTION_SAVE, "保存", "取消"));
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
        gtk_file_chooser_set_current_folder(chooser, folder ? folder : g_get_home_dir());
        gtk_file_chooser_set_current_name(chooser, suggested_name ? suggested_name : "download");
        if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) {
            webkit_download_cancel(download);
            return;
        }
        const std::string path = gtk::take_string(gtk_file_chooser_get_filename(chooser));
        if (path.empty()) {
            webkit_download_cancel(download);
            return;
        }
        // The user has already confirmed replacing an existing file.
        webkit_download_set_allow_overwrite(download, TRUE);
        webkit_download_set_destination(download, path.c_str());
    }

    static void on_download_failed(WebKitDownload*, GError* error, gpointer) {
        if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
            log_error("download", error);
    }

    // --- automation (test build) ---------------------------------------

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer data) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        const std::string name{identity::short_name};
        webkit_application_info_set_name(info, name.c_str());
        webkit_application_info_set_version(info, 1, 0, 0);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_automation_view), data);
    }

    static WebKitWebView* on_create_automation_view(WebKitAutomationSession*, gpointer data) {
        auto* self = static_cast<app*>(data);
        if (self->m_view)
            return nullptr; // one window only
        WebKitWebView* view = nullptr;
        guarded("automation", [&] {
            self->create_window_and_view();
            self->load_start_page();
            view = self->m_view.get();
        });
        return view;
    }

    bool m_automation = false;
    bool m_report_loads = false;
    bool m_start_hidden = false;
    bool m_background_mode = false;
    bool m_closing = false;
    bool m_quitting = false;
    GtkApplication* m_application = nullptr; // owned by run()
    std::unique_ptr<desktop_notifier> m_notifier;
    std::unique_ptr<desktop_color_scheme> m_color_scheme;
    guint m_quit_idle = 0;
    gobject_ptr<WebKitWebContext> m_context;
    gobject_ptr<WebKitUserContentManager> m_content;
    gobject_ptr<WebKitWebView> m_view;
    gobject_ptr<GtkWindow> m_window;
    std::unique_ptr<backup::backup_store> m_backups;
    std::vector<guint> m_signal_sources;
    guint m_close_timeout = 0;
    crash_limit m_crashes;
};

} // namespace

namespace {

int hand_over(GApplication* application, const run_options& options) {
    if (options.quit)
        g_action_group_activate_action(G_ACTION_GROUP(application), "quit", nullptr);
    else if (!options.background) // a login start leaves a running copy as it is
        g_application_activate(application);
    if (GDBusConnection* bus = g_application_get_dbus_connection(application))
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return 0;
}

// A copy that is quitting still owns the application id for a moment; asked
// to describe itself, it leaves without an answer. By then the bus has freed
// the id, so registering again makes this start the running copy (else it
// would run without the bus: no notifications, and no later start finds it).
bool register_application(GApplication* application) {
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        g_autoptr(GError) error = nullptr;
        if (g_application_register(application, nullptr, &error))
            return true;
        const bool owner_left = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
                                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN);
        if (!owner_left || attempt == attempts) {
            log_error("no session bus; another start will not find this one", error);
            return false;
        }
    }
}

} // namespace

int run(const run_options& options) {
    {
        // Applies to the network process; must come before any data manager.
        g_autoptr(WebKitMemoryPressureSettings) pressure = memory_pressure_settings();
        webkit_website_data_manager_set_memory_pressure_settings(pressure);
    }
    if (!gtk_init_check(nullptr, nullptr))
        throw std::runtime_error("GTK could not be initialised (is a display available?)");
    g_set_prgname(std::string(identity::short_name).c_str());
    g_set_application_name(std::string(identity::product_name).c_str());

    // One copy per session: the first to own the application id on the
    // session bus runs; later starts hand over to it and end.
    const std::string id{identity::identifier};
    auto application = gobject_ptr<GtkApplication>::adopt(
        gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    g_object_set(application.get(), "register-session", TRUE, nullptr);
    // Not registered (no session bus), it runs alone.
    if (register_application(G_APPLICATION(application.get())) &&
        g_application_get_is_remote(G_APPLICATION(application.get())))
        return hand_over(G_APPLICATION(application.get()), options);
    if (options.quit)
        return 0; // nothing running to end

    // One copy per data folder, also across sessions (the bus name above
    // is per session): a second copy would overwrite the first one's data.
    std::unique_ptr<instance_lock> lock;
    if (const auto folder = data_folder_path(g_get_user_data_dir() ? g_get_user_data_dir() : "");
        folder && g_mkdir_with_parents(folder->c_str(), 0700) == 0) {
        lock = std::make_unique<instance_lock>(*folder + "/instance.lock");
        if (lock->taken_by_another())
            throw std::runtime_error(lock->error() + " (" + *folder + ")");
        if (!lock->held())
            std::fprintf(stderr, "veskapp: %s\n", lock->error().c_str());
    }

    app shell(options, application.get());
    shell.set_up();
    return shell.run();
}

} // namespace vesk::platform
