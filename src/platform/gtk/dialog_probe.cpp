// Test build only: the app's own dialog (the page's alert or confirm box) on
// the session bus, so the end-to-end tests can read what the user sees and
// press a button. WebDriver cannot reach a dialog the app shows itself, and
// key presses sent from outside could not tell what the buttons say.
//
//   com.tarnel.vesk.TestDialogs at /com/tarnel/vesk/TestDialogs
//     Current() -> s      the dialog on screen as JSON, "" when there is none:
//                         {title, text, modal, transientFor, buttons, focus}
//     Press(s label) -> b clicks the button with that label (false: none)
//     ChooseFolder(s path) -> b  answers the open folder chooser with `path`;
//                         false while none is open or it is still on its way
//                         there (ask again)

#include "../shell.hpp"

#include "gobject_ptr.hpp"
#include "gtk_support.hpp"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vesk::platform {

namespace {

constexpr const char* probe_interface = R"(<node>
  <interface name="com.tarnel.vesk.TestDialogs">
    <method name="Current"><arg type="s" direction="out"/></method>
    <method name="Press"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
    <method name="ChooseFolder"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
  </interface>
</node>)";

void collect_buttons(GtkWidget* widget, gpointer data) {
    auto& buttons = *static_cast<std::vector<GtkButton*>*>(data);
    if (GTK_IS_BUTTON(widget))
        buttons.push_back(GTK_BUTTON(widget));
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), collect_buttons, data);
}

std::vector<GtkButton*> buttons_of(GtkWindow* dialog) {
    std::vector<GtkButton*> buttons;
    gtk_container_forall(GTK_CONTAINER(dialog), collect_buttons, &buttons);
    return buttons;
}

std::string text_or_empty(const char* text) {
    return text ? text : "";
}

GtkWindow* open_dialog() {
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_WINDOW(item->data);
    }
    g_list_free(windows);
    return found;
}

std::string describe_open_dialog() {
    GtkWindow* dialog = open_dialog();
    if (!dialog)
        return "";
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    const std::unique_ptr<gchar, decltype(&g_free)> owned_text(text, g_free);
    auto labels = nlohmann::json::array();
    for (GtkButton* button : buttons_of(dialog))
        labels.push_back(text_or_empty(gtk_button_get_label(button)));
    GtkWidget* focus = gtk_window_get_focus(dialog);
    GtkWindow* parent = gtk_window_get_transient_for(dialog);
    const nlohmann::json described{
        {"title", text_or_empty(gtk_window_get_title(dialog))},
        {"text", text_or_empty(text)},
        {"modal", gtk_window_get_modal(dialog) == TRUE},
        {"transientFor", parent ? text_or_empty(gtk_window_get_title(parent)) : ""},
        {"buttons", labels},
        {"focus", focus && GTK_IS_BUTTON(focus)
                      ? text_or_empty(gtk_button_get_label(GTK_BUTTON(focus)))
                      : ""},
    };
    return described.dump();
}

bool press(const std::string& label) {
    GtkWindow* dialog = open_dialog();
    if (!dialog)
        return false;
    for (GtkButton* button : buttons_of(dialog)) {
        if (text_or_empty(gtk_button_get_label(button)) == label) {
            gtk_button_clicked(button);
            return true;
        }
    }
    return false;
}

bool choose_folder(const std::string& path) {
    GtkWindow* chooser = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) &&
            gtk_widget_get_visible(GTK_WIDGET(item->data)))
            chooser = GTK_WINDOW(item->data);
    }
    g_list_free(windows);
    if (!chooser)
        return false;
    // In folder mode, with nothing selected, the chooser answers its current
    // folder. It moves there on its own time: the caller asks again until it has.
    auto* files = GTK_FILE_CHOOSER(chooser);
    const std::string current = gtk::take_string(gtk_file_chooser_get_current_folder(files));
    if (current != path) {
        gtk_file_chooser_set_current_folder(files, path.c_str());
        return false;
    }
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    return true;
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    guarded("dialog probe", [&] {
        if (g_strcmp0(method, "Current") == 0) {
            const std::string described = describe_open_dialog();
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(s)", described.c_str()));
            return;
        }
        const gchar* argument = nullptr;
        g_variant_get(parameters, "(&s)", &argument);
        const bool pressed = g_strcmp0(method, "ChooseFolder") == 0
                                 ? choose_folder(text_or_empty(argument))
                                 : press(text_or_empty(argument));
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", pressed));
    });
}

} // namespace

void publish_dialog_probe() {
    g_autoptr(GError) error = nullptr;
    // The application's own connection (the shared one): calls to its name reach this object.
    auto bus = gtk::gobject_ptr<GDBusConnection>::adopt(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) {
        log_error("dialog probe", error);
        return;
    }
    // Registered for the life of the process, as the application itself is.
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(probe_interface, nullptr);
    static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
    if (!node || g_dbus_connection_register_object(bus.get(), "/com/tarnel/vesk/TestDialogs",
                                                   node->interfaces[0], &vtable, nullptr, nullptr,
                                                   &error) == 0)
        log_error("dialog probe", error);
}

} // namespace vesk::platform
