/*
 * Two D-Bus sources feed one decision. The portal's StateChanged on the session bus and logind's
 * PrepareForShutdown on the system bus both become session events, which act() passes to m_state
 * before carrying out the actions it returns. The constructor starts both paths with asynchronous
 * calls that carry a raw pointer to the object, and each later step starts from the reply to the
 * one before. The destructor cancels the shared m_cancel, so a reply handler must look at its
 * error before it touches that pointer. The delay lock, once granted, is held until destruction.
 */
#include "session_end_watch.hpp"

#include "gtk_support.hpp"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <utility>

namespace vesk::platform {
namespace {

// The portal names are used on the session bus and the logind names on the system bus. portal_path
// is also the prefix of the paths that request_path builds.
constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* inhibit_interface = "org.freedesktop.portal.Inhibit";
constexpr const char* request_interface = "org.freedesktop.portal.Request";
constexpr const char* logind_name = "org.freedesktop.login1";
constexpr const char* logind_path = "/org/freedesktop/login1";
constexpr const char* logind_interface = "org.freedesktop.login1.Manager";

// Where the portal will answer a request made with `token`: its documented
// path, built from our unique name, so the answer cannot be missed.
std::string request_path(GDBusConnection* bus, const std::string& token) {
    // A unique name such as ":1.42" loses its colon and has its dots turned into underscores,
    // since an object path allows neither. With the token "vesk7" the result is
    // "/org/freedesktop/portal/desktop/request/1_42/vesk7".
    const char* unique = g_dbus_connection_get_unique_name(bus);
    std::string sender = unique ? unique : "";
    if (!sender.empty() && sender.front() == ':')
        sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.')
            c = '_';
    return std::string(portal_path) + "/request/" + sender + "/" + token;
}

// Only the destructor cancels m_cancel, so this error means the watch is gone: the handlers then
// return without logging and without using their data pointer.
bool cancelled(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

} // namespace

// Without a session bus the portal half is skipped, while the logind half starts in either case.
// Nothing here blocks, so the object exists before either path is ready.
session_end_watch::session_end_watch(GDBusConnection* session_bus, std::function<void()> close)
    : m_close(std::move(close)),
      m_cancel(gtk::gobject_ptr<GCancellable>::adopt(g_cancellable_new())) {
    if (session_bus) {
        // adopt takes over the reference added here, so the caller keeps its own.
        m_session_bus =
            gtk::gobject_ptr<GDBusConnection>::adopt(G_DBUS_CONNECTION(g_object_ref(session_bus)));
        create_monitor();
    }
    // DBUS_SYSTEM_BUS_ADDRESS, when set, names the bus (the tests' stand-in).
    g_bus_get(G_BUS_TYPE_SYSTEM, m_cancel.get(), on_system_bus, this);
}

// The signal handlers also hold a raw pointer to this object, so their subscriptions must end with
// it. An id of 0 means that the subscription was never made, which also covers a bus pointer that
// was never set.
session_end_watch::~session_end_watch() {
    g_cancellable_cancel(m_cancel.get());
    if (m_state_subscription)
        g_dbus_connection_signal_unsubscribe(m_session_bus.get(), m_state_subscription);
    if (m_request_subscription)
        g_dbus_connection_signal_unsubscribe(m_session_bus.get(), m_request_subscription);
    if (m_shutdown_subscription)
        g_dbus_connection_signal_unsubscribe(m_system_bus.get(), m_shutdown_subscription);
    // Descriptor 0 is valid, so -1 marks the absence of a lock and the test is >= 0.
    if (m_delay_lock >= 0)
        close(m_delay_lock);
}

void session_end_watch::act(session_event event) {
    // A query can be answered only once the portal's session handle is known, because
    // QueryEndResponse names the session by it. The answer is sent before the close starts and its
    // reply is ignored. No check here limits how often the close runs; that rests on m_state.
    const session_actions actions = m_state.on(event);
    if (actions.answer_query && !m_monitor.empty())
        g_dbus_connection_call(m_session_bus.get(), portal_name, portal_path, inhibit_interface,
                               "QueryEndResponse", g_variant_new("(o)", m_monitor.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    if (actions.close)
        guarded("session end", m_close);
}

// --- portal ---

void session_end_watch::create_monitor() {
    GDBusConnection* bus = m_session_bus.get();
    // The token becomes the last element of an object path, so it keeps to letters and digits. The
    // random number keeps requests on the same connection apart.
    const std::string token = "vesk" + std::to_string(g_random_int());
    // No monitor handle exists yet to filter by, so on_state_changed does the filtering itself.
    // Subscribing before CreateMonitor also catches a state sent right after the monitor is made.
    m_state_subscription = g_dbus_connection_signal_subscribe(
        bus, portal_name, inhibit_interface, "StateChanged", portal_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_state_changed, this, nullptr);
    // Subscribed before asking, or a quick answer would be lost.
    watch_request(request_path(bus, token));
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(token.c_str()));
    // g_variant_new consumes the builder, so it needs no clearing. Demanding "(o)" turns a reply
    // of another shape into an error, which lets on_monitor_created unpack it unchecked.
    g_dbus_connection_call(bus, portal_name, portal_path, inhibit_interface, "CreateMonitor",
                           g_variant_new("(sa{sv})", "", &options), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, m_cancel.get(), on_monitor_created, this);
}

void session_end_watch::watch_request(const std::string& path) {
    // At most one request is watched at a time, so a second call replaces the path guessed by the
    // first.
    if (m_request_subscription)
        g_dbus_connection_signal_unsubscribe(m_session_bus.get(), m_request_subscription);
    m_request_path = path;
    m_request_subscription = g_dbus_connection_signal_subscribe(
        m_session_bus.get(), portal_name, request_interface, "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_monitor_response, this, nullptr);
}

// The reply holds only the path of the request. The session handle comes later, in the Response
// signal that on_monitor_response receives.
void session_end_watch::on_monitor_created(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        // No portal, or one without the monitor, is an ordinary desktop.
        if (!cancelled(error))
            std::fprintf(stderr, "veskapp: no session monitor from the portal (%s)\n",
                         error->message);
        g_clear_error(&error);
        return;
    }
    auto* self = static_cast<session_end_watch*>(data);
    const char* path = nullptr;
    // "&o" borrows the string from reply, which stays alive until the function returns;
    // watch_request stores its own copy.
    g_variant_get(reply, "(&o)", &path);
    // Portals older than the documented path name their own.
    if (self->m_request_path != path)
        self->watch_request(path);
}

void session_end_watch::on_monitor_response(GDBusConnection*, const char*, const char*, const char*,
                                            const char*, GVariant* parameters, gpointer data) {
    auto* self = static_cast<session_end_watch*>(data);
    guint32 response = 0;
    g_autoptr(GVariant) results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    // No type is asked for in the lookup because the handle is accepted as a string or as an
    // object path; g_variant_get_string reads both.
    g_autoptr(GVariant) handle = g_variant_lookup_value(results, "session_handle", nullptr);
    if (response != 0 || !handle ||
        !(g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
          g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH))) {
        std::fprintf(stderr, "veskapp: the portal refused a session monitor (%u)\n", response);
        return;
    }
    self->m_monitor = g_variant_get_string(handle, nullptr);
}

void session_end_watch::on_state_changed(GDBusConnection*, const char*, const char*, const char*,
                                         const char*, GVariant* parameters, gpointer data) {
    auto* self = static_cast<session_end_watch*>(data);
    // Signals, unlike calls, are subscribed without an expected type, so the shape is checked
    // before unpacking.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa{sv})")))
        return;
    const char* handle = nullptr;
    g_autoptr(GVariant) state = nullptr;
    g_variant_get(parameters, "(&o@a{sv})", &handle, &state);
    // Only our own monitor's news; before the portal named it, any (the
    // portal sends these to the monitor's owner alone).
    if (!self->m_monitor.empty() && self->m_monitor != handle)
        return;
    // Taking the handle from the signal lets act() answer a query that arrives before the portal's
    // Response.
    if (self->m_monitor.empty())
        self->m_monitor = handle;
    guint32 session_state = 0;
    if (!g_variant_lookup(state, "session-state", "u", &session_state))
        return;
    if (const auto event = portal_session_event(session_state))
        self->act(*event);
}

// --- logind ---

void session_end_watch::on_system_bus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
        if (!cancelled(error))
            std::fprintf(stderr, "veskapp: no system bus for shutdown news (%s)\n", error->message);
        g_clear_error(&error);
        return;
    }
    auto* self = static_cast<session_end_watch*>(data);
    // Stored before subscribing, because the destructor unsubscribes through m_system_bus.
    self->m_system_bus = gtk::gobject_ptr<GDBusConnection>::adopt(bus);
    // The shared connection would end the process if the bus went away,
    // skipping the very close this watch is for.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // The subscription comes before the lock is requested, so a refused lock does not cost the
    // shutdown news.
    self->m_shutdown_subscription = g_dbus_connection_signal_subscribe(
        bus, logind_name, logind_interface, "PrepareForShutdown", logind_path, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_prepare_for_shutdown, self, nullptr);
    self->take_delay_lock();
}

void session_end_watch::take_delay_lock() {
    // The reply carries a file descriptor, which travels beside the message in a descriptor list,
    // hence this variant of the call. The lock is requested once and stays held after a cancelled
    // shutdown, ready for the next one.
    g_dbus_connection_call_with_unix_fd_list(
        m_system_bus.get(), logind_name, logind_path, logind_interface, "Inhibit",
        g_variant_new("(ssss)", "shutdown", "Vesk备忘录", "保存尚未写入的数据", "delay"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, m_cancel.get(), on_delay_lock,
        this);
}

void session_end_watch::on_delay_lock(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GUnixFDList* fds = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_with_unix_fd_list_finish(
        G_DBUS_CONNECTION(source), &fds, result, &error);
    // The list closes its own descriptors when freed. g_unix_fd_list_get returns a duplicate, so
    // the one kept in m_delay_lock outlives it.
    g_autoptr(GUnixFDList) owned_fds = fds;
    if (!reply) {
        // No logind (a container, another init) or not allowed: shutdown
        // news still starts the close, only without the machine waiting.
        if (!cancelled(error))
            std::fprintf(stderr, "veskapp: no shutdown delay lock (%s)\n", error->message);
        g_clear_error(&error);
        return;
    }
    gint32 index = -1;
    // An "h" value is an index into the descriptor list, not a descriptor: 0 means the first
    // entry.
    g_variant_get(reply, "(h)", &index);
    const int fd = owned_fds ? g_unix_fd_list_get(owned_fds, index, &error) : -1;
    if (fd < 0) {
        log_error("shutdown delay lock", error);
        g_clear_error(&error);
        return;
    }
    auto* self = static_cast<session_end_watch*>(data);
    if (self->m_delay_lock >= 0)
        close(self->m_delay_lock);
    self->m_delay_lock = fd;
}

void session_end_watch::on_prepare_for_shutdown(GDBusConnection*, const char*, const char*,
                                                const char*, const char*, GVariant* parameters,
                                                gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    // g_variant_get writes a whole gboolean, which is wider than a C++ bool. True announces a
    // coming shutdown, and false maps to shutdown_cancelled.
    gboolean starting = FALSE;
    g_variant_get(parameters, "(b)", &starting);
    static_cast<session_end_watch*>(data)->act(starting ? session_event::shutdown_prepared
                                                        : session_event::shutdown_cancelled);
}

} // namespace vesk::platform
