/*
 * Keeps one GTK property in step with two sources, the settings portal and the GTK theme, which
 * both end in apply(). Portal values pass through take_portal_value, which stores them in m_portal
 * first; a theme change just runs apply() again. The constructor applies GTK's own answer at once
 * and subscribes to changes before it asks for the current value, so that a change in between is
 * not missed. The callbacks hold a bare pointer to the object, which is why the destructor
 * cancels, unsubscribes and disconnects.
 */
#include "desktop_color_scheme.hpp"

#include <cstdio>
#include <string>

namespace vesk::platform {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* scheme_key = "color-scheme";

// Older portals wrap the value of Read in one more variant; unwrap them all.
std::optional<std::uint32_t> portal_number(GVariant* value) {
    // The extra reference lets the loop release current in each round without touching the
    // caller's value. A number 1 inside two variants takes two rounds, a bare number none. Any
    // type but uint32 gives no answer.
    g_autoptr(GVariant) current = g_variant_ref(value);
    while (g_variant_is_of_type(current, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(current);
        g_variant_unref(current);
        current = inner;
    }
    if (!g_variant_is_of_type(current, G_VARIANT_TYPE_UINT32))
        return std::nullopt;
    return g_variant_get_uint32(current);
}

} // namespace

desktop_color_scheme::desktop_color_scheme(GDBusConnection* bus)
    : m_cancel(gtk::gobject_ptr<GCancellable>::adopt(g_cancellable_new())) {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return; // no display: nothing to colour
    m_settings = gtk::gobject_ptr<GtkSettings>::adopt(GTK_SETTINGS(g_object_ref(settings)));
    // This must be read before the first apply(), which writes the same property. Read later, it
    // would return our own answer instead of the user's preference.
    gboolean prefer_dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
    m_prefer_dark_setting = prefer_dark;
    // Only the theme name is watched. Watching the property that apply() writes would make it call
    // itself.
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_name), this);
    apply();

    if (!bus)
        return;
    m_bus = gtk::gobject_ptr<GDBusConnection>::adopt(G_DBUS_CONNECTION(g_object_ref(bus)));
    // The namespace is matched against the signal's first argument, so changes in other namespaces
    // do not reach the callback.
    m_subscription = g_dbus_connection_signal_subscribe(
        bus, portal_name, settings_interface, "SettingChanged", portal_path, appearance_namespace,
        G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, this, nullptr);
    // Read, not ReadOne: every portal version has it.
    g_dbus_connection_call(bus, portal_name, portal_path, settings_interface, "Read",
                           g_variant_new("(ss)", appearance_namespace, scheme_key),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, m_cancel.get(),
                           on_read, this);
}

desktop_color_scheme::~desktop_color_scheme() {
    // The pending read still calls on_read after this, with a cancelled error and a pointer to an
    // object that is gone. That path must not touch data.
    g_cancellable_cancel(m_cancel.get());
    // A subscription exists only where m_bus was set, so the number also vouches for the bus.
    if (m_subscription)
        g_dbus_connection_signal_unsubscribe(m_bus.get(), m_subscription);
    if (m_settings)
        g_signal_handlers_disconnect_by_data(m_settings.get(), this);
}

// Works out the answer afresh from m_prefer_dark_setting, the theme name and m_portal, which is
// empty until the portal has given a usable value. It can therefore be called at any time and in
// any order.
void desktop_color_scheme::apply() {
    if (!m_settings)
        return;
    gchar* theme = nullptr;
    g_object_get(m_settings.get(), "gtk-theme-name", &theme, nullptr);
    const bool gtk_dark = gtk_prefers_dark(m_prefer_dark_setting, gtk::take_string(theme));
    const gboolean dark = window_is_dark(m_portal, gtk_dark) ? TRUE : FALSE;
    gboolean current = FALSE;
    g_object_get(m_settings.get(), "gtk-application-prefer-dark-theme", &current, nullptr);
    // Writing only a changed value spares the listeners a notification that says nothing new.
    if (current != dark)
        g_object_set(m_settings.get(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

void desktop_color_scheme::take_portal_value(GVariant* value) {
    // A value of another type leaves the last known preference in place.
    if (const auto number = portal_number(value))
        m_portal = color_scheme_from_portal(*number);
    apply();
}

void desktop_color_scheme::on_read(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        // Cancelled means the object is gone; no portal is an ordinary desktop.
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            std::fprintf(stderr, "veskapp: no colour-scheme preference from the portal (%s)\n",
                         error->message);
        g_clear_error(&error);
        return;
    }
    g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
    // data is used only here, after a successful reply, when the object is known to exist.
    static_cast<desktop_color_scheme*>(data)->take_portal_value(value);
}

void desktop_color_scheme::on_setting_changed(GDBusConnection*, const char*, const char*,
                                              const char*, const char*, GVariant* parameters,
                                              gpointer data) {
    const char* ns = nullptr;
    const char* key = nullptr;
    g_autoptr(GVariant) value = nullptr;
    // The two strings point into parameters and are not freed; value is a reference of its own,
    // released by g_autoptr. The variant is already unwrapped once here, unlike the one in
    // on_read, and portal_number takes both.
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
    // The subscription filters by namespace only, so other appearance keys arrive too and are
    // dropped here.
    if (std::string(ns) == appearance_namespace && std::string(key) == scheme_key)
        static_cast<desktop_color_scheme*>(data)->take_portal_value(value);
}

void desktop_color_scheme::on_theme_name(GObject*, GParamSpec*, gpointer data) {
    static_cast<desktop_color_scheme*>(data)->apply();
}

} // namespace vesk::platform
