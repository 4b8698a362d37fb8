#pragma once
// The app object of the GTK backend: the one window, its web view and the
// desktop around them. Its parts live in files by concern: app_lifetime.cpp
// (set-up, other starts, closing), app_tray.cpp (the tray indicator),
// app_window.cpp (window, view, navigation,
// crashes), bridge_handler.cpp (the command bridge), script_dialogs.cpp (the
// page's alert and confirm boxes). Handlers get the app
// as user data and keep exceptions from crossing into C.

#include "../../backup/backup_store.hpp"
#include "../../bridge/command_dispatch.hpp"
#include "../../crash_recovery.hpp"
#include "../../documents/disk_worker.hpp"
#include "../../documents/document_folder.hpp"
#include "../../reminder_notification.hpp"
#include "../../result.hpp"
#include "../../sync/sync_service.hpp"
#include "../shell.hpp"
#include "desktop_color_scheme.hpp"
#include "desktop_notifier.hpp"
#include "downloads.hpp"
#include "gobject_ptr.hpp"
#include "session_end_watch.hpp"
#include "tray_icon.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

namespace vesk::platform {

class app {
  public:
    app(const run_options& options, GtkApplication* application);
    app(const app&) = delete;
    app& operator=(const app&) = delete;
    ~app();

    void set_up();
    int run();

  private:
    // --- set-up (app_lifetime.cpp) ---
    void create_context();
    void connect_application();
    void show_window();
    static void on_activate(GApplication*, gpointer data);
    static void on_quit_action(GSimpleAction*, GVariant*, gpointer data);
    static void on_query_end(GtkApplication*, gpointer data);
    static void on_session_signal(GDBusConnection*, const char* sender, const char* path,
                                  const char* interface, const char* signal, GVariant*,
                                  gpointer data);
    void on_notification_action(const std::string& id, notification_action action);

    // --- the tray indicator (app_tray.cpp) ---
    void create_tray(GDBusConnection* bus);
    void on_tray_action(tray_action action);
    void toggle_window();

    // --- closing (app_lifetime.cpp) ---
    void begin_close();
    void finish_close();
    void back_up_on_close();
    void quit_soon();
    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data);
    static void on_view_close(WebKitWebView* view, gpointer data);
    static gboolean on_close_timeout(gpointer data);
    static gboolean on_unix_signal(gpointer data);

    // --- window and view (app_window.cpp) ---
    void create_window_and_view();
    void connect_window();
    void connect_view();
    void load_start_page();
    static gboolean on_focus_in(GtkWidget* widget, GdkEvent*, gpointer);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static void report_load_event(const char* what);
    static void report_first_paint(WebKitWebView* view);
    static const char* termination_text(WebKitWebProcessTerminationReason reason);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data);
    bool decide_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void open_externally(const std::string& uri);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer data);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer data);
    static WebKitWebView* on_create_automation_view(WebKitAutomationSession*, gpointer data);

    // --- the page's alert and confirm boxes (script_dialogs.cpp) ---
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data);
    bool show_script_dialog(WebKitScriptDialog* dialog);

    // --- command bridge (bridge_handler.cpp) ---
    bool flash_taskbar();
    bool open_backup_folder();
    bridge::native_actions native_actions();
    static bool send_answer(WebKitScriptMessageReply* reply, JSCContext* context,
                            const bridge::command_answer& answer);
    static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer data);

    bool m_automation = false;
    bool m_app_dialogs = false;
    bool m_report_loads = false;
    bool m_start_hidden = false;
    bool m_background_mode = false;
    bool m_closing = false;
    bool m_quitting = false;
    // What the view showed when the host began to unload it (closing).
    std::string m_unloading_address;
    GtkApplication* m_application = nullptr; // owned by run()
    std::unique_ptr<desktop_notifier> m_notifier;
    std::unique_ptr<desktop_color_scheme> m_color_scheme;
    std::unique_ptr<tray_icon> m_tray;
    guint m_quit_idle = 0;
    gtk::gobject_ptr<WebKitWebContext> m_context;
    gtk::gobject_ptr<WebKitUserContentManager> m_content;
    gtk::gobject_ptr<WebKitWebView> m_view;
    gtk::gobject_ptr<GtkWindow> m_window;
    std::unique_ptr<downloads> m_downloads;
    // The portal's and logind's session end. Declared before the disk
    // worker, so it goes after it: its shutdown delay lock is released only
    // once every write is on disk.
    std::unique_ptr<session_end_watch> m_session_end;
    std::unique_ptr<backup::backup_store> m_backups;
    std::unique_ptr<documents::document_folder> m_documents;
    // The sync target and its passwords (sync_service.hpp).
    std::unique_ptr<sync::sync_service> m_sync;
    // Declared after what its tasks use, so it finishes them first.
    std::unique_ptr<documents::disk_worker> m_worker;
    // Sync's files and network, apart from the documents' disk work: a slow
    // server never holds a save. Stopped first on closing (see ~app).
    std::unique_ptr<documents::disk_worker> m_sync_worker;
    std::vector<guint> m_signal_sources;
    guint m_close_timeout = 0;
    // The session manager's EndSession and Stop, watched by the host itself.
    gtk::gobject_ptr<GDBusConnection> m_session_bus;
    guint m_session_subscription = 0;
    crash_limit m_crashes;
};

// The window's icon, from the compiled-in PNG; empty when it cannot be read.
gtk::gobject_ptr<GdkPixbuf> load_window_icon();

} // namespace vesk::platform
