#pragma once
// Follows the desktop's light or dark preference. The settings portal
// (org.freedesktop.portal.Settings, org.freedesktop.appearance color-scheme)
// decides where it states one, else the GTK theme; the answer goes to GTK's
// gtk-application-prefer-dark-theme, which the web view hands to the page as
// prefers-color-scheme (and which darkens the window's own frame).

#include "../../color_scheme.hpp"
#include "gobject_ptr.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <optional>

namespace vesk::platform {

class desktop_color_scheme {
  public:
    // `bus` may be null (no session bus): GTK's own preference then holds.
    explicit desktop_color_scheme(GDBusConnection* bus);
    desktop_color_scheme(const desktop_color_scheme&) = delete;
    desktop_color_scheme& operator=(const desktop_color_scheme&) = delete;
    ~desktop_color_scheme();

  private:
    void apply();
    void take_portal_value(GVariant* value);
    static void on_read(GObject* source, GAsyncResult* result, gpointer data);
    static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*,
                                   const char*, GVariant* parameters, gpointer data);
    static void on_theme_name(GObject*, GParamSpec*, gpointer data);

    gtk::gobject_ptr<GDBusConnection> m_bus;
    gtk::gobject_ptr<GCancellable> m_cancel;
    gtk::gobject_ptr<GtkSettings> m_settings;
    guint m_subscription = 0;
    bool m_prefer_dark_setting = false; // as the user's GTK settings had it
    std::optional<color_scheme> m_portal;
};

} // namespace vesk::platform
