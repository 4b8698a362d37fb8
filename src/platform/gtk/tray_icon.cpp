#include "tray_icon.hpp"

#include "../../app_identity.hpp"
#include "gtk_support.hpp"

#include <string>
#include <string_view>

namespace vesk::platform {
namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* watcher_interface = "org.kde.StatusNotifierWatcher";
constexpr const char* action_key = "vesk-tray-action";

std::string_view nullable(const char* text) {
    return text ? text : "";
}

} // namespace

tray_icon::tray_icon(GDBusConnection* bus, std::function<void(tray_action)> on_action,
                     std::function<void()> on_click)
    : m_cancel(gtk::gobject_ptr<GCancellable>::adopt(g_cancellable_new())),
      m_on_action(std::move(on_action)), m_on_click(std::move(on_click)) {
    if (!bus)
        return;
    m_bus = gtk::gobject_ptr<GDBusConnection>::adopt(G_DBUS_CONNECTION(g_object_ref(bus)));
    // The filter may still run on GDBus's thread while this object goes, so
    // it shares the flag instead of reaching into the object.
    using shared_flag = std::shared_ptr<std::atomic<bool>>;
    m_filter =
        g_dbus_connection_add_filter(bus, on_bus_message, new shared_flag(m_click_pending),
                                     [](gpointer flag) { delete static_cast<shared_flag*>(flag); });
    m_watch =
        g_bus_watch_name_on_connection(bus, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_watcher_appeared, on_watcher_vanished, this, nullptr);
}

tray_icon::~tray_icon() {
    g_cancellable_cancel(m_cancel.get());
    if (m_watch)
        g_bus_unwatch_name(m_watch);
    if (m_filter)
        g_dbus_connection_remove_filter(m_bus.get(), m_filter);
    unsubscribe();
    hide();
}

void tray_icon::set_due_today(int count) {
    m_due_today = count;
    if (m_indicator)
        app_indicator_set_title(m_indicator.get(), tray_title(m_due_today).c_str());
}

void tray_icon::update() {
    if (tray_shown(m_watcher_present, m_host_registered))
        show();
    else
        hide();
}

void tray_icon::show() {
    if (m_indicator)
        return;
    const std::string id(identity::identifier);
    // The icon by name: the package installs it in the hicolor theme.
    m_indicator = gtk::gobject_ptr<AppIndicator>::adopt(
        app_indicator_new(id.c_str(), id.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
    m_menu = gtk::gobject_ptr<GtkWidget>::ref_sink(gtk_menu_new());
    for (std::size_t i = 0; i < tray_menu.size(); ++i) {
        const std::string label(tray_menu[i].label);
        GtkWidget* item = gtk_menu_item_new_with_label(label.c_str());
        g_object_set_data(G_OBJECT(item), action_key, GINT_TO_POINTER(static_cast<int>(i)));
        g_signal_connect(item, "activate", G_CALLBACK(on_menu_item), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(m_menu.get()), item);
    }
    gtk_widget_show_all(m_menu.get());
    app_indicator_set_menu(m_indicator.get(), GTK_MENU(m_menu.get()));
    // The library has no plain click: hosts send a secondary activation
    // (mostly a middle click), which it passes to a menu item of our choice
    // as that item's "activate" -- the same signal a menu click gives. The
    // bus filter tells the two apart, so a click toggles the window while
    // the menu's "显示窗口" always shows it.
    GList* items = gtk_container_get_children(GTK_CONTAINER(m_menu.get()));
    app_indicator_set_secondary_activate_target(m_indicator.get(), GTK_WIDGET(items->data));
    g_list_free(items);
    // Screen readers name the icon by its description.
    const std::string name(identity::product_name);
    app_indicator_set_icon_full(m_indicator.get(), id.c_str(), name.c_str());
    app_indicator_set_title(m_indicator.get(), tray_title(m_due_today).c_str());
    app_indicator_set_status(m_indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
}

void tray_icon::hide() {
    if (!m_indicator)
        return;
    // Passive first: the item unregisters itself before it goes.
    app_indicator_set_status(m_indicator.get(), APP_INDICATOR_STATUS_PASSIVE);
    GList* items = gtk_container_get_children(GTK_CONTAINER(m_menu.get()));
    for (GList* it = items; it; it = it->next)
        g_signal_handlers_disconnect_by_data(it->data, this);
    g_list_free(items);
    m_indicator.reset();
    gtk_widget_destroy(m_menu.get());
    m_menu.reset();
}

void tray_icon::read_host_registered() {
    g_dbus_connection_call(
        m_bus.get(), watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", watcher_interface, "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, m_cancel.get(), on_host_registered_read,
        this);
}

void tray_icon::unsubscribe() {
    for (const guint id : m_subscriptions)
        g_dbus_connection_signal_unsubscribe(m_bus.get(), id);
    m_subscriptions.clear();
}

void tray_icon::on_watcher_appeared(GDBusConnection* bus, const char*, const char*, gpointer data) {
    guarded("tray", [&] {
        auto* self = static_cast<tray_icon*>(data);
        self->m_watcher_present = true;
        self->unsubscribe();
        // Hosts coming and going: the watcher's own signals, and the
        // property's change where a watcher announces it that way.
        self->m_subscriptions.push_back(g_dbus_connection_signal_subscribe(
            bus, watcher_name, watcher_interface, nullptr, watcher_path, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, on_watcher_signal, self, nullptr));
        self->m_subscriptions.push_back(g_dbus_connection_signal_subscribe(
            bus, watcher_name, "org.freedesktop.DBus.Properties", "PropertiesChanged", watcher_path,
            watcher_interface, G_DBUS_SIGNAL_FLAGS_NONE, on_watcher_signal, self, nullptr));
        self->read_host_registered();
    });
}

void tray_icon::on_watcher_vanished(GDBusConnection*, const char*, gpointer data) {
    guarded("tray", [&] {
        auto* self = static_cast<tray_icon*>(data);
        // A read still under way asked the watcher that has gone.
        g_cancellable_cancel(self->m_cancel.get());
        self->m_cancel = gtk::gobject_ptr<GCancellable>::adopt(g_cancellable_new());
        self->unsubscribe();
        self->m_watcher_present = false;
        self->m_host_registered = false;
        self->update();
    });
}

void tray_icon::on_watcher_signal(GDBusConnection*, const char*, const char*, const char*,
                                  const char* signal, GVariant*, gpointer data) {
    const std::string_view name = signal ? signal : "";
    if (name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered" ||
        name == "PropertiesChanged")
        guarded("tray", [&] { static_cast<tray_icon*>(data)->read_host_registered(); });
}

void tray_icon::on_host_registered_read(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        // Cancelled: the object or the watcher is gone. Otherwise the
        // watcher cannot tell, which counts as no host.
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (!cancelled)
            log_error("tray: ask the StatusNotifierWatcher for a host", error);
        g_clear_error(&error);
        if (cancelled)
            return;
        guarded("tray", [&] {
            auto* self = static_cast<tray_icon*>(data);
            self->m_host_registered = false;
            self->update();
        });
        return;
    }
    guarded("tray", [&] {
        auto* self = static_cast<tray_icon*>(data);
        g_autoptr(GVariant) value = nullptr;
        g_variant_get(reply, "(v)", &value);
        self->m_host_registered =
            g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
        self->update();
    });
}

// Runs on GDBus's own thread, before the call reaches the main loop: it only
// notes whether the item's last call from the host was a click or a use of
// its menu.
GDBusMessage* tray_icon::on_bus_message(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                        gpointer data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
        return message;
    const std::string_view interface = nullable(g_dbus_message_get_interface(message));
    const std::string_view member = nullable(g_dbus_message_get_member(message));
    auto& click_pending = **static_cast<std::shared_ptr<std::atomic<bool>>*>(data);
    if (interface == "org.kde.StatusNotifierItem" &&
        (member == "SecondaryActivate" || member == "XAyatanaSecondaryActivate"))
        click_pending = true;
    else if (interface == "com.canonical.dbusmenu")
        click_pending = false;
    return message;
}

void tray_icon::on_menu_item(GtkMenuItem* item, gpointer data) {
    guarded("tray menu", [&] {
        auto* self = static_cast<tray_icon*>(data);
        const int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), action_key));
        if (index == 0 && self->m_click_pending->exchange(false))
            self->m_on_click();
        else if (index >= 0 && static_cast<std::size_t>(index) < tray_menu.size())
            self->m_on_action(tray_menu[index].action);
    });
}

} // namespace vesk::platform
