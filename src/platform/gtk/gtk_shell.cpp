// GTK 3 + WebKitGTK backend of the window shell: the entry point. It makes
// sure one copy runs per session and per data folder, then builds the app
// object (app.hpp) and runs it.

#include "../shell.hpp"

#include "../../app_identity.hpp"
#include "../../data_folder.hpp"
#include "../../instance_lock.hpp"
#include "app.hpp"
#include "gobject_ptr.hpp"
#include "gtk_support.hpp"
#include "web_settings.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace vesk::platform {

using gtk::gobject_ptr;

namespace {

int hand_over(GApplication* application, const run_options& options) {
    if (options.quit)
        g_action_group_activate_action(G_ACTION_GROUP(application), "quit", nullptr);
    else if (!options.background) // a login start leaves a running copy as it is
        g_application_activate(application);
    if (GDBusConnection* bus = g_application_get_dbus_connection(application))
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return 0;
}

// A copy that is quitting still owns the application id for a moment; asked
// to describe itself, it leaves without an answer. By then the bus has freed
// the id, so registering again makes this start the running copy (else it
// would run without the bus: no notifications, and no later start finds it).
bool register_application(GApplication* application) {
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        g_autoptr(GError) error = nullptr;
        if (g_application_register(application, nullptr, &error))
            return true;
        const bool owner_left = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
                                g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN);
        if (!owner_left || attempt == attempts) {
            log_error("no session bus; another start will not find this one", error);
            return false;
        }
    }
}

} // namespace

int run(const run_options& options) {
    {
        // Applies to the network process; must come before any data manager.
        g_autoptr(WebKitMemoryPressureSettings) pressure = memory_pressure_settings();
        webkit_website_data_manager_set_memory_pressure_settings(pressure);
    }
    if (!gtk_init_check(nullptr, nullptr))
        throw std::runtime_error("GTK could not be initialised (is a display available?)");
    g_set_prgname(std::string(identity::short_name).c_str());
    g_set_application_name(std::string(identity::product_name).c_str());

    // One copy per session: the first to own the application id on the
    // session bus runs; later starts hand over to it and end.
    const std::string id{identity::identifier};
    auto application = gobject_ptr<GtkApplication>::adopt(
        gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    g_object_set(application.get(), "register-session", TRUE, nullptr);
    // Not registered (no session bus), it runs alone.
    if (register_application(G_APPLICATION(application.get())) &&
        g_application_get_is_remote(G_APPLICATION(application.get())))
        return hand_over(G_APPLICATION(application.get()), options);
    if (options.quit)
        return 0; // nothing running to end

    // One copy per data folder, also across sessions (the bus name above
    // is per session): a second copy would overwrite the first one's data.
    std::unique_ptr<instance_lock> lock;
    if (const auto folder = data_folder_path(g_get_user_data_dir() ? g_get_user_data_dir() : "");
        folder && g_mkdir_with_parents(folder->c_str(), 0700) == 0) {
        lock = std::make_unique<instance_lock>(*folder + "/instance.lock");
        if (lock->taken_by_another())
            throw std::runtime_error(lock->error() + " (" + *folder + ")");
        if (!lock->held())
            std::fprintf(stderr, "veskapp: %s\n", lock->error().c_str());
    }

    if (options.on_registered)
        options.on_registered();
    app shell(options, application.get());
    shell.set_up();
    return shell.run();
}

} // namespace vesk::platform
