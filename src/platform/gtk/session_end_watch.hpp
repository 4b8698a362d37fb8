#pragma once
// Watches the two desktop paths that end the session besides the session
// manager's own signals: the desktop portal's session monitor
// (org.freedesktop.portal.Inhibit CreateMonitor, StateChanged) and logind's
// PrepareForShutdown on the system bus, against which it holds a delay lock
// so the machine waits for the durable close. session_end.hpp decides; this
// only speaks D-Bus. Either path that is missing is skipped with one line in
// the log.

#include "../../session_end.hpp"
#include "gobject_ptr.hpp"

#include <gio/gio.h>

#include <functional>
#include <string>

namespace vesk::platform {

class session_end_watch {
  public:
    // `session_bus` may be null. `close` starts the durable close; it is
    // called at most once. The delay lock is released when this object goes,
    // so the owner destroys it only after every write is on disk.
    session_end_watch(GDBusConnection* session_bus, std::function<void()> close);
    session_end_watch(const session_end_watch&) = delete;
    session_end_watch& operator=(const session_end_watch&) = delete;
    ~session_end_watch();

  private:
    void act(session_event event);
    // --- portal ---
    void create_monitor();
    void watch_request(const std::string& path);
    static void on_monitor_created(GObject* source, GAsyncResult* result, gpointer data);
    static void on_monitor_response(GDBusConnection*, const char*, const char*, const char*,
                                    const char*, GVariant* parameters, gpointer data);
    static void on_state_changed(GDBusConnection*, const char*, const char*, const char*,
                                 const char*, GVariant* parameters, gpointer data);
    // --- logind ---
    static void on_system_bus(GObject*, GAsyncResult* result, gpointer data);
    void take_delay_lock();
    static void on_delay_lock(GObject* source, GAsyncResult* result, gpointer data);
    static void on_prepare_for_shutdown(GDBusConnection*, const char*, const char*, const char*,
                                        const char*, GVariant* parameters, gpointer data);

    std::function<void()> m_close;
    session_end m_state;
    gtk::gobject_ptr<GCancellable> m_cancel;
    gtk::gobject_ptr<GDBusConnection> m_session_bus;
    guint m_state_subscription = 0;
    guint m_request_subscription = 0;
    std::string m_request_path;
    std::string m_monitor; // the portal's session handle, once it answered
    gtk::gobject_ptr<GDBusConnection> m_system_bus;
    guint m_shutdown_subscription = 0;
    int m_delay_lock = -1; // logind's inhibitor: closing the descriptor releases it
};

} // namespace vesk::platform
