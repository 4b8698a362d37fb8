/*
 * Sends reminders to the session's notification service and brings button presses back to the app.
 * A notice goes from notify through a question about body markup, while that is unknown, to send
 * and sent; a heap-held pending owns it across each asynchronous reply. Two maps, each the reverse
 * of the other, link reminder ids to the service's numbers: sent fills them, withdraw and the
 * closed signal remove entries. Callbacks reach the notifier through a raw pointer, so a cancelled
 * reply must not touch it.
 */
#include "desktop_notifier.hpp"

#include "../../app_identity.hpp"

#include <cstdio>
#include <string_view>

namespace vesk::platform {
namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";
// Applies to each call on its own: a notice that first has to ask for capabilities may wait twice,
// so about 10000 + 10000 ms = 20 s can pass before done hears an answer.
constexpr int call_timeout_ms = 10000;
// Critical: the service keeps a reminder on screen until the user acts.
constexpr guchar urgency_critical = 2;

} // namespace

// One notice between a request and its answer. A unique_ptr owns it, is released to GDBus as plain
// user data and is rebuilt in finish, so exactly one callback may take each released pointer.
struct desktop_notifier::pending {
    desktop_notifier* self;
    reminder_notice notice;
    std::function<void(bool)> done;

    // Takes back the call handed to GDBus and its reply. Nothing when the
    // notifier is going away (the call was cancelled): the page hears false.
    static std::unique_ptr<pending> finish(GObject* source, GAsyncResult* result, gpointer data,
                                           GVariant** reply, GError** error) {
        std::unique_ptr<pending> call(static_cast<pending*>(data));
        *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error);
        if (!g_error_matches(*error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            return call;
        g_clear_error(error);
        // The notifier may already be destroyed here, so only what the notice itself holds is
        // used, not self.
        call->done(false);
        return nullptr;
    }
};

desktop_notifier::desktop_notifier(GDBusConnection* bus, GdkPixbuf* icon, action_handler on_action)
    : m_cancel(gtk::gobject_ptr<GCancellable>::adopt(g_cancellable_new())),
      m_on_action(std::move(on_action)) {
    // adopt takes over a reference without adding one, so an extra one is taken to leave the
    // caller's intact.
    if (bus)
        m_bus = gtk::gobject_ptr<GDBusConnection>::adopt(G_DBUS_CONNECTION(g_object_ref(bus)));
    if (icon)
        m_icon = gtk::gobject_ptr<GdkPixbuf>::adopt(GDK_PIXBUF(g_object_ref(icon)));
    if (!m_bus)
        return;
    // Only the service's own signals count; the bus resolves the name to
    // its current owner.
    for (const char* signal : {"ActionInvoked", "NotificationClosed"})
        m_subscriptions.push_back(g_dbus_connection_signal_subscribe(
            m_bus.get(), service, interface, signal, object_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            on_signal, this, nullptr));
}

desktop_notifier::~desktop_notifier() {
    // Callbacks of open calls still run later from the main loop; the cancelled error is what
    // tells finish to leave this object alone.
    g_cancellable_cancel(m_cancel.get());
    // on_signal gets this as a raw pointer, so no subscription may outlast the object. Without a
    // bus the list is empty and m_bus is not used.
    for (const guint id : m_subscriptions)
        g_dbus_connection_signal_unsubscribe(m_bus.get(), id);
}

void desktop_notifier::notify(const reminder_notice& notice, std::function<void(bool)> done) {
    auto call = std::make_unique<pending>(pending{this, notice, std::move(done)});
    if (!m_bus) {
        report_unavailable(nullptr);
        call->done(false);
        return;
    }
    // Tests whether the answer is known, not what it is: a stored false also goes straight to
    // send. Until a reply has been stored, each notice asks for itself.
    if (m_body_markup)
        send(std::move(call));
    else
        with_capabilities(std::move(call));
}

// Whether the service reads the body as markup decides whether a card title
// with "<" or "&" must be escaped to show as typed.
void desktop_notifier::with_capabilities(std::unique_ptr<pending> call) {
    g_dbus_connection_call(
        m_bus.get(), service, object_path, interface, "GetCapabilities", nullptr,
        G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, m_cancel.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            GVariant* reply = nullptr;
            GError* error = nullptr;
            auto call = pending::finish(source, result, data, &reply, &error);
            if (!call)
                return;
            desktop_notifier& self = *call->self;
            // On failure m_body_markup stays unset, so the next notice asks again instead of going
            // on with a guess.
            if (!reply) {
                self.report_unavailable(error);
                g_error_free(error);
                call->done(false);
                return;
            }
            g_autofree const char** caps = nullptr;
            // Only the array is allocated; the strings in it belong to reply, so reply is released
            // after the loop has read them.
            g_variant_get(reply, "(^a&s)", &caps);
            bool markup = false;
            for (const char** cap = caps; cap && *cap; ++cap)
                markup = markup || std::string_view(*cap) == "body-markup";
            g_variant_unref(reply);
            self.m_body_markup = markup;
            self.send(std::move(call));
        },
        call.release());
}

// The result is a floating value, which g_variant_new in send takes over.
GVariant* desktop_notifier::hints() const {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "desktop-entry",
                          g_variant_new_string(std::string(identity::identifier).c_str()));
    g_variant_builder_add(&builder, "{sv}", "urgency", g_variant_new_byte(urgency_critical));
    if (m_icon) {
        // The icon goes along as pixels: an installed theme icon may be
        // missing when the app runs from a build folder.
        GdkPixbuf* icon = m_icon.get();
        // The byte length leaves out padding after the last row, so it can be less than height ×
        // rowstride. For a 32×32 RGBA icon with a rowstride of 128 it is 31 × 128 + 32 × 4 = 4096.
        // The variant copies these bytes.
        const gsize size = gdk_pixbuf_get_byte_length(icon);
        GVariant* pixels =
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, gdk_pixbuf_read_pixels(icon), size, 1);
        g_variant_builder_add(
            &builder, "{sv}", "image-data",
            g_variant_new("(iiibii@ay)", gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon),
                          gdk_pixbuf_get_rowstride(icon), gdk_pixbuf_get_has_alpha(icon),
                          gdk_pixbuf_get_bits_per_sample(icon), gdk_pixbuf_get_n_channels(icon),
                          pixels));
    }
    return g_variant_builder_end(&builder);
}

void desktop_notifier::send(std::unique_ptr<pending> call) {
    const reminder_notice& notice = call->notice;
    std::string body = notice.body;
    if (m_body_markup.value_or(false)) {
        g_autofree char* escaped = g_markup_escape_text(body.c_str(), -1);
        body = escaped;
    }
    const auto earlier = m_server_id_of.find(notice.id);
    // Zero asks for a new notification, a known number for a replacement: a reminder shown as 7 is
    // sent again with 7 and does not appear twice.
    const guint32 replaces = earlier == m_server_id_of.end() ? 0 : earlier->second;
    const std::string app_name{identity::product_name};
    const std::string icon_name{identity::identifier};
    const std::string show_key{show_action_key}, show_label{show_action_label};
    const std::string snooze_key{snooze_action_key}, snooze_label{snooze_action_label};
    // Keys and labels alternate, and the null ends the list. The named strings must stay alive
    // until g_variant_new has copied them.
    const char* actions[] = {show_key.c_str(), show_label.c_str(), snooze_key.c_str(),
                             snooze_label.c_str(), nullptr};
    GVariant* parameters =
        g_variant_new("(susss^as@a{sv}i)", app_name.c_str(), replaces, icon_name.c_str(),
                      notice.title.c_str(), body.c_str(), actions, hints(), -1);
    g_dbus_connection_call(
        m_bus.get(), service, object_path, interface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, m_cancel.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            GVariant* reply = nullptr;
            GError* error = nullptr;
            auto call = pending::finish(source, result, data, &reply, &error);
            if (!call)
                return;
            call->self->sent(*call, reply, error);
            if (reply)
                g_variant_unref(reply);
            g_clear_error(&error);
        },
        call.release());
}

void desktop_notifier::sent(pending& call, GVariant* reply, const GError* error) {
    if (!reply) {
        report_unavailable(error);
        call.done(false);
        return;
    }
    guint32 server_id = 0;
    g_variant_get(reply, "(u)", &server_id);
    // The service may answer with a new number. If a reminder moves from 7 to 9, dropping 7 keeps
    // a late close signal for 7 from erasing the link to 9.
    if (const auto earlier = m_server_id_of.find(call.notice.id); earlier != m_server_id_of.end())
        m_reminder_of.erase(earlier->second);
    m_server_id_of[call.notice.id] = server_id;
    m_reminder_of[server_id] = call.notice.id;
    call.done(true);
}

bool desktop_notifier::withdraw(const std::string& id) {
    const auto found = m_server_id_of.find(id);
    if (found == m_server_id_of.end() || !m_bus)
        return false;
    const guint32 server_id = found->second;
    // The entries go before the service answers, so the close signal this call causes finds no
    // reminder and is ignored.
    m_reminder_of.erase(server_id);
    m_server_id_of.erase(found);
    // Nothing waits for the answer: a notification already gone is no failure.
    g_dbus_connection_call(m_bus.get(), service, object_path, interface, "CloseNotification",
                           g_variant_new("(u)", server_id), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           call_timeout_ms, m_cancel.get(), nullptr, nullptr);
    return true;
}

void desktop_notifier::report_unavailable(const GError* error) {
    if (m_reported_unavailable)
        return;
    m_reported_unavailable = true;
    std::fprintf(stderr,
                 "veskapp: no desktop notification service answered (%s); reminders show only "
                 "in the window\n",
                 error ? error->message : "no session bus");
}

void desktop_notifier::on_signal(GDBusConnection*, const char*, const char*, const char*,
                                 const char* signal, GVariant* parameters, gpointer data) {
    auto* self = static_cast<desktop_notifier*>(data);
    const std::string_view name = signal;
    if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        guint32 server_id = 0;
        const char* key = nullptr;
        g_variant_get(parameters, "(u&s)", &server_id, &key);
        const auto reminder = self->m_reminder_of.find(server_id);
        const auto action = action_of_key(key);
        if (reminder == self->m_reminder_of.end() || !action)
            return; // not ours, or an action we never offered
        // A copy, because the handler may call withdraw, which erases the map entry a reference
        // would point into.
        const std::string id = reminder->second;
        self->m_on_action(id, *action);
    } else if (name == "NotificationClosed" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 server_id = 0, reason = 0;
        g_variant_get(parameters, "(uu)", &server_id, &reason);
        const auto reminder = self->m_reminder_of.find(server_id);
        if (reminder == self->m_reminder_of.end())
            return;
        // The order matters: the key for the first erase is stored in the entry the second one
        // removes. After both, the next notice for this reminder goes out with 0, as a new one.
        self->m_server_id_of.erase(reminder->second);
        self->m_reminder_of.erase(reminder);
    }
}

} // namespace vesk::platform
