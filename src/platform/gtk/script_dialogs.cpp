// The page's alert and confirm boxes as app dialogs: modal to the window,
// titled with the app's name, with the buttons of script_dialog.hpp. The page
// waits while the dialog is open; the main loop keeps running.

#include "app.hpp"

#include "../../script_dialog.hpp"
#include "gtk_support.hpp"

#include <string>

namespace vesk::platform {

namespace {

script_dialog_kind kind_of(WebKitScriptDialogType type) {
    switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        return script_dialog_kind::alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        return script_dialog_kind::confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        return script_dialog_kind::prompt;
    default:
        return script_dialog_kind::before_unload;
    }
}

int response_of(dialog_answer answer) {
    return answer == dialog_answer::ok ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL;
}

// The answer is given on "response"; the page goes on once the dialog is
// gone, also when the window takes it down first.
void on_response(GtkDialog* box, gint response, gpointer data) {
    auto* dialog = static_cast<WebKitScriptDialog*>(data);
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
    gtk_widget_destroy(GTK_WIDGET(box));
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* dialog = static_cast<WebKitScriptDialog*>(data);
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
}

} // namespace

gboolean app::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto* self = static_cast<app*>(data);
    gboolean shown = FALSE;
    guarded("script dialog", [&] { shown = self->show_script_dialog(dialog) ? TRUE : FALSE; });
    return shown;
}

bool app::show_script_dialog(WebKitScriptDialog* dialog) {
    // WebDriver sees and answers only the engine's own boxes.
    if (m_automation && !m_app_dialogs)
        return false;
    const auto look = look_of(kind_of(webkit_script_dialog_get_dialog_type(dialog)));
    if (!look.shown_by_app)
        return false;
    GtkWidget* box = gtk_message_dialog_new(
        m_window.get(),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        look.question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
        webkit_script_dialog_get_message(dialog));
    const std::string title{look.title};
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    for (const auto& button : look.buttons) {
        const std::string label{button.label};
        gtk_dialog_add_button(GTK_DIALOG(box), label.c_str(), response_of(button.answer));
    }
    if (look.question) {
        if (GtkWidget* cancel =
                gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL))
            gtk_widget_grab_focus(cancel);
    } else {
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    }
    webkit_script_dialog_ref(dialog);
    g_signal_connect(box, "response", G_CALLBACK(on_response), dialog);
    g_signal_connect(box, "destroy", G_CALLBACK(on_destroy), dialog);
    gtk_window_present(GTK_WINDOW(box));
    return true;
}

} // namespace vesk::platform
