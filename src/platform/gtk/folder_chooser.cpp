/*
 * Shows a folder dialog without blocking and passes the result to a callback. A heap-held choice
 * keeps the dialog and the callback together until the user responds; the response handler then
 * schedules its release, reads the path and calls back.
 */
#include "folder_chooser.hpp"

#include "gobject_ptr.hpp"
#include "gtk_support.hpp"

#include <memory>

namespace vesk::platform {
namespace {

struct pending_choice {
    gtk::gobject_ptr<GtkFileChooserNative> chooser;
    std::function<void(std::optional<std::string>)> done;
};

gboolean free_choice(gpointer data) {
    std::unique_ptr<pending_choice>(static_cast<pending_choice*>(data));
    return G_SOURCE_REMOVE;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* choice = static_cast<pending_choice*>(data);
    // Disconnected first, so that a further response cannot schedule a second release of the same
    // choice.
    g_signal_handlers_disconnect_by_data(dialog, data);
    // The dialog is still emitting this signal: let it go once that is over.
    g_idle_add(free_choice, data);
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        std::string chosen =
            gtk::take_string(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
        // An accepted dialog with no local path reports nothing, just like a cancel.
        if (!chosen.empty())
            path = std::move(chosen);
    }
    guarded("folder chooser", [&] { choice->done(std::move(path)); });
}

} // namespace

void choose_folder(GtkWindow* parent, std::function<void(std::optional<std::string>)> done) {
    auto choice = std::make_unique<pending_choice>();
    choice->chooser = gtk::gobject_ptr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
        "选择同步文件夹", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "选择", "取消"));
    choice->done = std::move(done);
    GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(choice->chooser.get());
    gtk_native_dialog_set_modal(dialog, TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), choice.get());
    // From here on_response is responsible for freeing the choice, whose reference keeps dialog
    // alive for the call below.
    choice.release();
    gtk_native_dialog_show(dialog);
}

} // namespace vesk::platform
