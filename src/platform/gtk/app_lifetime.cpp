// Set-up of the app object, other starts handing over, and the close that
// keeps every write.

#include "app.hpp"

#include "../../app_identity.hpp"
#include "../../backup/backup_commands.hpp"
#include "../../data_folder.hpp"
#include "../../sync/secret_keyring.hpp"
#include "../../sync/webdav_transport.hpp"
#include "gtk_support.hpp"
#include "scheme_handler.hpp"
#include "web_settings.hpp"

#include <glib-unix.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace vesk::platform {
namespace {

// How long the close flow may take before the process quits regardless
// (a hung web process must not keep the app alive).
constexpr guint close_timeout_ms = 4000;

} // namespace

using gtk::gobject_ptr;

app::app(const run_options& options, GtkApplication* application)
    : m_automation(options.automation), m_app_dialogs(options.app_dialogs),
      m_report_loads(options.report_loads), m_start_hidden(options.background),
      m_application(application) {}
app::~app() {
    // A sync call in progress ends now, those waiting at once: a server that
    // does not answer must not hold the close for a minute.
    if (m_sync)
        m_sync->shutdown();
    m_sync_worker.reset();
    for (const guint id : m_signal_sources)
        g_source_remove(id);
    if (m_close_timeout)
        g_source_remove(m_close_timeout);
    if (m_quit_idle)
        g_source_remove(m_quit_idle);
    m_tray.reset();
    m_color_scheme.reset();
    m_notifier.reset();
    if (m_session_subscription)
        g_dbus_connection_signal_unsubscribe(m_session_bus.get(), m_session_subscription);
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

void app::set_up() {
    create_context();
    if (m_automation) {
        // The WebDriver session asks for the view; it must be built with
        // the automation flag, so nothing is created before that.
        webkit_web_context_set_automation_allowed(m_context.get(), TRUE);
        g_signal_connect(m_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                         this);
    } else {
        create_window_and_view();
        load_start_page();
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        m_signal_sources.push_back(g_unix_signal_add(signal, on_unix_signal, this));
    connect_application();
    GDBusConnection* bus =
        m_application ? g_application_get_dbus_connection(G_APPLICATION(m_application)) : nullptr;
    m_color_scheme = std::make_unique<desktop_color_scheme>(bus);
    m_session_end = std::make_unique<session_end_watch>(bus, [this] { begin_close(); });
    create_tray(bus);
    auto icon = load_window_icon();
    m_notifier = std::make_unique<desktop_notifier>(
        m_application ? g_application_get_dbus_connection(G_APPLICATION(m_application)) : nullptr,
        icon.get(), [this](const std::string& id, notification_action action) {
            on_notification_action(id, action);
        });
}

int app::run() {
    gtk_main();
    return 0;
}

// --- set-up ---

void app::create_context() {
    gobject_ptr<WebKitWebsiteDataManager> data_manager;
    if (const auto folder = data_folder_path(g_get_user_data_dir() ? g_get_user_data_dir() : "")) {
        if (g_mkdir_with_parents(folder->c_str(), 0700) != 0)
            throw std::runtime_error("cannot create the data folder " + *folder + ": " +
                                     g_strerror(errno));
        m_backups =
            std::make_unique<backup::backup_store>(*folder + "/backups", backup::system_clock());
        m_documents = std::make_unique<documents::document_folder>(*folder + "/documents");
        const std::string cache = *folder + "/cache";
        data_manager = gobject_ptr<WebKitWebsiteDataManager>::adopt(
            webkit_website_data_manager_new("base-data-directory", folder->c_str(),
                                            "base-cache-directory", cache.c_str(), nullptr));
    } else {
        // No usable data folder: the engine chooses its own place.
        data_manager =
            gobject_ptr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(nullptr));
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

    m_worker = std::make_unique<documents::disk_worker>();
    m_sync = std::make_unique<sync::sync_service>(
        sync::make_secret_keyring(), sync::make_webdav_transport,
        m_documents ? &m_documents->downloads() : nullptr);
    m_sync_worker = std::make_unique<documents::disk_worker>();
    register_app_scheme(m_context.get());
    m_downloads = std::make_unique<downloads>(m_context.get(), m_window);
}

void app::connect_application() {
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
    // GTK answers an EndSession (or Stop) that came without a query first by
    // quitting the GApplication, whose loop we do not run: the host would
    // live on. So the host watches the session manager's signals to its
    // clients itself; they are only sent when the session ends.
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(m_application))) {
        m_session_bus = gobject_ptr<GDBusConnection>::adopt(G_DBUS_CONNECTION(g_object_ref(bus)));
        m_session_subscription = g_dbus_connection_signal_subscribe(
            bus, "org.gnome.SessionManager", "org.gnome.SessionManager.ClientPrivate", nullptr,
            nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_session_signal, this, nullptr);
    }
}

void app::on_session_signal(GDBusConnection*, const char*, const char*, const char*,
                            const char* signal, GVariant*, gpointer data) {
    const std::string_view name = signal ? signal : "";
    if (name != "EndSession" && name != "Stop")
        return;
    guarded("session end", [&] { static_cast<app*>(data)->begin_close(); });
}

void app::show_window() {
    if (!m_window || m_closing)
        return;
    gtk_widget_show(GTK_WIDGET(m_window.get()));
    gtk_window_present(m_window.get());
}

void app::on_activate(GApplication*, gpointer data) {
    guarded("activate", [&] { static_cast<app*>(data)->show_window(); });
}

void app::on_quit_action(GSimpleAction*, GVariant*, gpointer data) {
    guarded("quit", [&] { static_cast<app*>(data)->begin_close(); });
}

void app::on_query_end(GtkApplication*, gpointer data) {
    guarded("session end", [&] { static_cast<app*>(data)->begin_close(); });
}

void app::on_notification_action(const std::string& id, notification_action action) {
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

// --- closing ---

// Closing unloads the page first, so the engine commits every storage
// write before the process goes; the timeout covers a hung web process.
void app::begin_close() {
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

void app::finish_close() {
    if (m_quitting)
        return;
    m_quitting = true;
    back_up_on_close();
    gtk_main_quit();
}

// The last backup does not hang on the page: its own call from `pagehide`
// may come too late or not at all (a hung or ended web process). The host
// backs up its files itself, after every write already queued; the worker
// finishes it before the process ends, and data identical to the newest
// backup is not written again.
void app::back_up_on_close() {
    if (!m_worker || !m_backups || !m_documents)
        return;
    auto task = backup::create_command(*m_backups, m_documents.get(), nlohmann::json::object());
    if (!task.ok())
        return;
    m_worker->post(std::move(task).value(), [](const documents::task_result& outcome) {
        // ENODATA: no document yet, nothing to keep.
        if (!outcome.ok() && outcome.error().code != ENODATA)
            std::fprintf(stderr, "veskapp: the backup on closing failed: %s\n",
                         outcome.error().message.c_str());
    });
}

gboolean app::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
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

void app::on_view_close(WebKitWebView* view, gpointer data) {
    guarded("close", [&] {
        auto* self = static_cast<app*>(data);
        self->m_closing = true;
        const char* shown = webkit_web_view_get_uri(view);
        self->m_unloading_address = shown ? shown : "";
        gtk_widget_hide(GTK_WIDGET(self->m_window.get()));
        webkit_web_view_load_uri(view, "about:blank");
    });
}

gboolean app::on_close_timeout(gpointer data) {
    auto* self = static_cast<app*>(data);
    self->m_close_timeout = 0;
    std::fprintf(stderr, "veskapp: the page did not unload in time; quitting\n");
    self->finish_close();
    return G_SOURCE_REMOVE;
}

gboolean app::on_unix_signal(gpointer data) {
    guarded("signal", [&] { static_cast<app*>(data)->begin_close(); });
    return G_SOURCE_CONTINUE;
}

// The close runs after the call has been answered.
void app::quit_soon() {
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

} // namespace vesk::platform
