#pragma once
// The tray indicator (Ayatana AppIndicator): shown while a StatusNotifierItem
// host is registered with the session's org.kde.StatusNotifierWatcher, gone
// while none is, following the watcher as hosts come and go.

#include "../../tray_menu.hpp"
#include "gobject_ptr.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::platform {

class tray_icon {
  public:
    // `on_action` runs for the menu's entries; `on_click` for a click on the
    // icon itself (the hosts' secondary activation, usually a middle click).
    // `bus` may be null (no session bus): no icon then.
    tray_icon(GDBusConnection* bus, std::function<void(tray_action)> on_action,
              std::function<void()> on_click);
    tray_icon(const tray_icon&) = delete;
    tray_icon& operator=(const tray_icon&) = delete;
    ~tray_icon();

    // How many cards are due today, as the page counts them.
    void set_due_today(int count);

  private:
    void update();
    void show();
    void hide();
    void read_host_registered();
    void unsubscribe();
    static void on_watcher_appeared(GDBusConnection*, const char*, const char* owner,
                                    gpointer data);
    static void on_watcher_vanished(GDBusConnection*, const char*, gpointer data);
    static void on_watcher_signal(GDBusConnection*, const char*, const char*, const char*,
                                  const char*, GVariant*, gpointer data);
    static void on_host_registered_read(GObject* source, GAsyncResult* result, gpointer data);
    static void on_menu_item(GtkMenuItem* item, gpointer data);
    static GDBusMessage* on_bus_message(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                        gpointer data);

    gtk::gobject_ptr<GDBusConnection> m_bus;
    gtk::gobject_ptr<GCancellable> m_cancel;
    std::function<void(tray_action)> m_on_action;
    std::function<void()> m_on_click;
    guint m_watch = 0;
    guint m_filter = 0;
    // Set from GDBus's thread: the host's last call to the item was a click.
    std::shared_ptr<std::atomic<bool>> m_click_pending = std::make_shared<std::atomic<bool>>(false);
    std::vector<guint> m_subscriptions;
    bool m_watcher_present = false;
    bool m_host_registered = false;
    std::optional<int> m_due_today;
    gtk::gobject_ptr<AppIndicator> m_indicator;
    gtk::gobject_ptr<GtkWidget> m_menu;
};

} // namespace vesk::platform
