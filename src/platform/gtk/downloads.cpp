/*
 * Asks the user where to save each download the web context starts. The context's signal attaches
 * two handlers to the download: one opens a save dialog and then sets the destination or cancels,
 * the other logs failures. The context is held as a plain pointer and used again in the
 * destructor, so it must outlive this object.
 */
#include "downloads.hpp"

#include "gtk_support.hpp"

#include <string>

namespace vesk::platform {

downloads::downloads(WebKitWebContext* context, const gtk::gobject_ptr<GtkWindow>& window)
    : m_context(context), m_window(window) {
    g_signal_connect(m_context, "download-started", G_CALLBACK(on_download_started), this);
}

downloads::~downloads() {
    g_signal_handlers_disconnect_by_data(m_context, this);
}

void downloads::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), data);
}

gboolean downloads::on_decide_destination(WebKitDownload* download, gchar* suggested_name,
                                          gpointer data) {
    auto* self = static_cast<downloads*>(data);
    guarded("save dialog", [&] { self->choose_destination(download, suggested_name); });
    return TRUE;
}

void downloads::choose_destination(WebKitDownload* download, const char* suggested_name) {
    // The window is read through a reference at this moment, so one created after the constructor
    // ran still becomes the parent.
    auto dialog = gtk::gobject_ptr<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
        "保存文件", m_window.get(), GTK_FILE_CHOOSER_ACTION_SAVE, "保存", "取消"));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    gtk_file_chooser_set_current_folder(chooser, folder ? folder : g_get_home_dir());
    gtk_file_chooser_set_current_name(chooser, suggested_name ? suggested_name : "download");
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) {
        webkit_download_cancel(download);
        return;
    }
    const std::string path = gtk::take_string(gtk_file_chooser_get_filename(chooser));
    // take_string turns a null file name into an empty one, so an accepted dialog without a usable
    // path cancels too.
    if (path.empty()) {
        webkit_download_cancel(download);
        return;
    }
    // The user has already confirmed replacing an existing file.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, path.c_str());
}

void downloads::on_download_failed(WebKitDownload*, GError* error, gpointer) {
    // Cancelling in choose_destination also arrives here as a failure; the check keeps a dismissed
    // dialog out of the log.
    if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
        log_error("download", error);
}

} // namespace vesk::platform
