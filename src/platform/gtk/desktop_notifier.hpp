#pragma once
// Reminder notifications through the session's notification service
// (org.freedesktop.Notifications), spoken to directly over D-Bus so each call
// learns whether a service took it and a reminder replaces its own earlier
// notification.

#include "../../reminder_notification.hpp"
#include "gobject_ptr.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk::platform {

class desktop_notifier {
  public:
    using action_handler = std::function<void(const std::string& id, notification_action)>;

    // `bus` may be null (no session bus): every notice then reports false.
    desktop_notifier(GDBusConnection* bus, GdkPixbuf* icon, action_handler on_action);
    desktop_notifier(const desktop_notifier&) = delete;
    desktop_notifier& operator=(const desktop_notifier&) = delete;
    ~desktop_notifier();

    // `done` is called once: true when the service took the notification.
    void notify(const reminder_notice& notice, std::function<void(bool)> done);

    // Closes the reminder's notification; false when this run shows none for it.
    bool withdraw(const std::string& id);

  private:
    struct pending;
    void with_capabilities(std::unique_ptr<pending> call);
    void send(std::unique_ptr<pending> call);
    void sent(pending& call, GVariant* reply, const GError* error);
    void report_unavailable(const GError* error);
    GVariant* hints() const;
    static void on_signal(GDBusConnection*, const char*, const char*, const char*,
                          const char* signal, GVariant* parameters, gpointer data);

    gtk::gobject_ptr<GDBusConnection> m_bus;
    gtk::gobject_ptr<GdkPixbuf> m_icon;
    gtk::gobject_ptr<GCancellable> m_cancel;
    action_handler m_on_action;
    std::vector<guint> m_subscriptions;
    std::optional<bool> m_body_markup; // unknown until the service is asked
    bool m_reported_unavailable = false;
    std::map<std::string, guint32> m_server_id_of; // reminder id → service's id
    std::map<guint32, std::string> m_reminder_of;  // service's id → reminder id
};

} // namespace vesk::platform
