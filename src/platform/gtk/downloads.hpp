#pragma once
// Downloads (the data export): the user picks where each file goes.

#include "gobject_ptr.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace vesk::platform {

class downloads {
  public:
    // `window` is the parent of the save dialog; it may still be empty now.
    downloads(WebKitWebContext* context, const gtk::gobject_ptr<GtkWindow>& window);
    downloads(const downloads&) = delete;
    downloads& operator=(const downloads&) = delete;
    ~downloads();

  private:
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data);
    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name,
                                          gpointer data);
    static void on_download_failed(WebKitDownload*, GError* error, gpointer);
    void choose_destination(WebKitDownload* download, const char* suggested_name);

    WebKitWebContext* m_context;
    const gtk::gobject_ptr<GtkWindow>& m_window;
};

} // namespace vesk::platform
