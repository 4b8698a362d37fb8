// The tray indicator's actions on the window and the page.

#include "app.hpp"

#include "gtk_support.hpp"

namespace vesk::platform {

// Both callbacks hold a bare this, so the app has to outlive the tray it owns.
void app::create_tray(GDBusConnection* bus) {
    m_tray = std::make_unique<tray_icon>(
        bus, [this](tray_action action) { on_tray_action(action); }, [this] { toggle_window(); });
}

void app::on_tray_action(tray_action action) {
    switch (action) {
    case tray_action::show_window:
        show_window();
        break;
    case tray_action::new_todo:
        show_window();
        // The window is brought up even when no script can run: without a view, or once closing
        // has begun, this step is skipped. The length of -1 marks the text as NUL-terminated, and
        // with no callback the script's result and errors are dropped.
        if (const auto script = tray_event_script(action); script && m_view && !m_closing)
            webkit_web_view_evaluate_javascript(m_view.get(), script->c_str(), -1, nullptr, nullptr,
                                                nullptr, nullptr, nullptr);
        break;
    case tray_action::quit:
        // After the menu's signal has run: the close may take the tray down.
        quit_soon();
        break;
    }
}

void app::toggle_window() {
    if (!m_window)
        return;
    // A widget that was never realised, as after a hidden start, has no GdkWindow yet; it then
    // counts as not minimised.
    GtkWidget* widget = GTK_WIDGET(m_window.get());
    GdkWindow* surface = gtk_widget_get_window(widget);
    const bool minimised =
        surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (toggle_for(gtk_widget_get_visible(widget), minimised,
                   gtk_window_is_active(m_window.get())) == window_toggle::hide)
        gtk_widget_hide(widget);
    else
        show_window();
}

} // namespace vesk::platform
