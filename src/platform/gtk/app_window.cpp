// The window and its web view: creation, navigation, load reports and what
// happens when the web process ends.

#include "app.hpp"

#include "../../app_identity.hpp"
#include "../../bridge/bridge_script.hpp"
#include "../../navigation_policy.hpp"
#include "embedded_icon.hpp"
#include "gtk_support.hpp"
#include "web_settings.hpp"

#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace vesk::platform {

using gtk::gobject_ptr;

// Builds from the inside out: the content manager gets its handler and scripts first, because the
// view takes it at construction, then the view goes into the window. Signals are connected before
// anything is shown. If the bridge cannot be registered, this throws before m_view and m_window
// are set. It loads nothing; load_start_page has to follow.
void app::create_window_and_view() {
    m_content = gobject_ptr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // The C calls below need NUL-terminated text, which these std::string copies provide.
    const std::string channel{bridge::channel_name};
    const std::string world{bridge::world_name};
    // In a world of its own, so only our script in the top frame can post.
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            m_content.get(), channel.c_str(), world.c_str()))
        throw std::runtime_error("the command bridge could not be registered");
    // The part after the two colons is the signal's detail: on_bridge_message then runs for this
    // channel only. The name must match the one registered above.
    const std::string signal = "script-message-with-reply-received::" + channel;
    g_signal_connect(m_content.get(), signal.c_str(), G_CALLBACK(on_bridge_message), this);
    const std::string world_script{bridge::world_script};
    // Document start puts this script in place before the page's own scripts run. It goes into the
    // same named world as the handler; in another world it could not reach the channel.
    WebKitUserScript* bridge_world_script = webkit_user_script_new_for_world(
        world_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr);
    // The manager takes its own reference, so ours is given back at once.
    webkit_user_content_manager_add_script(m_content.get(), bridge_world_script);
    webkit_user_script_unref(bridge_world_script);
    const std::string script{bridge::page_script};
    // Made without a world name, this one runs in the page's own world, where the page's scripts
    // can see what it defines.
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content.get(), user_script);
    webkit_user_script_unref(user_script);

    auto settings = create_web_settings(m_automation);
    // Reminders sound from a timer, without a user gesture.
    auto policies = gobject_ptr<WebKitWebsitePolicies>::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    // The context, content manager, policies and automation flag can be set only while the object
    // is being constructed, hence g_object_new with properties instead of setters afterwards.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(), "user-content-manager",
        m_content.get(), "settings", settings.get(), "website-policies", policies.get(),
        "is-controlled-by-automation", m_automation ? TRUE : FALSE, nullptr));
    // A new widget starts with a floating reference. Sinking it makes m_view a real owner, so the
    // view does not depend on the window's container alone to stay alive.
    m_view = gobject_ptr<WebKitWebView>::ref_sink(view);

    const auto& config = identity::main_window;
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // GTK holds a reference of its own on a toplevel; this one keeps the pointer valid even after
    // GTK has destroyed the window.
    m_window = gobject_ptr<GtkWindow>::ref_sink(window);
    const std::string title{config.title};
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_default_size(window, config.width, config.height);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorated);
    const std::string role{config.label};
    gtk_window_set_role(window, role.c_str());
    // A failed icon load is not fatal: the window just goes without one.
    if (auto icon = load_window_icon())
        gtk_window_set_icon(window, icon.get());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    connect_window();
    connect_view();
    gtk_widget_show(GTK_WIDGET(view));
    // The view above is shown in either case, so after a hidden start it is enough to show the
    // window later.
    if (!m_start_hidden)
        gtk_widget_show(GTK_WIDGET(window));
    gtk_widget_grab_focus(GTK_WIDGET(view));
}

// Decodes the embedded PNG from memory. On bad data it logs the error and returns an empty
// pointer, which the caller has to test.
gobject_ptr<GdkPixbuf> load_window_icon() {
    const auto bytes = window_icon_png();
    auto loader = gobject_ptr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
    GError* error = nullptr;
    // A failed write closes the loader by itself, so skipping the close through the short circuit
    // is right. After a good write the close is still needed: it ends the decoding and reports
    // truncated data.
    if (!gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error) ||
        !gdk_pixbuf_loader_close(loader.get(), &error)) {
        log_error("window icon", error);
        g_clear_error(&error);
        return {};
    }
    // The pixbuf belongs to the loader, which is released on return. The extra reference taken
    // here is the one the returned pointer owns.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    return gobject_ptr<GdkPixbuf>::adopt(pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
}

// The handlers receive a bare this, here and in connect_view, so the app must live as long as the
// signals can fire. Both m_window and m_view have to be set before these two run.
void app::connect_window() {
    g_signal_connect(m_window.get(), "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(m_window.get(), "focus-in-event", G_CALLBACK(on_focus_in), this);
}

void app::connect_view() {
    g_signal_connect(m_view.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_view.get(), "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(m_view.get(), "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_view.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     this);
    g_signal_connect(m_view.get(), "script-dialog", G_CALLBACK(on_script_dialog), this);
}

void app::load_start_page() {
    const std::string start{identity::ui_start_address};
    webkit_web_view_load_uri(m_view.get(), start.c_str());
}

// Counterpart of flash_taskbar, which sets the hint. Returning FALSE lets GTK go on with its own
// focus handling.
gboolean app::on_focus_in(GtkWidget* widget, GdkEvent*, gpointer) {
    gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
    return FALSE;
}

// Serves two ends: load reports while the app runs, and the last step of closing. The reports stop
// once m_closing is set, so the blank page of the close is not counted as a load.
void app::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<app*>(data);
    if (self->m_report_loads && !self->m_closing) {
        if (event == WEBKIT_LOAD_STARTED)
            report_load_event("load-started");
        else if (event == WEBKIT_LOAD_FINISHED)
            report_first_paint(view);
    }
    if (!self->m_closing || event != WEBKIT_LOAD_FINISHED)
        return;
    // A load of the UI may still finish after closing has begun. Only the blank page shows that
    // the UI has been left, so any other address is passed over here.
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && std::string_view(uri) == "about:blank")
        self->finish_close();
}

// Reported for every load: the benchmark takes the first paint, the crash
// tests count the loads.
void app::report_load_event(const char* what) {
    // The time is the wall clock in microseconds. The flush matters when stdout is a pipe: the
    // line would otherwise wait in the buffer and the reader would see it late.
    std::printf("%s %lld\n", what, static_cast<long long>(g_get_real_time()));
    std::fflush(stdout);
}

// Two animation frames after the load, the first frame has been painted.
void app::report_first_paint(WebKitWebView* view) {
    // A frame callback runs before its frame is painted, so the first one alone would be too
    // early. The second runs at the start of the next frame, when the first has been drawn. The
    // await holds back the result until then.
    static constexpr char script[] =
        "return await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => "
        "r(1))));";
    webkit_web_view_call_async_javascript_function(
        view, script, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), result, &error);
            // A web process that ended first has painted nothing.
            if (value)
                report_load_event("first-paint");
        },
        nullptr);
}

// The texts complete the sentence "the web process ..." in the two log lines of
// on_web_process_terminated, so a new one must fit there.
const char* app::termination_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        return "was ended by the host";
    default:
        return "ended for an unknown reason";
    }
}

void app::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                    gpointer data) {
    auto* self = static_cast<app*>(data);
    // An exception must not travel through GLib's C frames, hence the guard around the whole body.
    guarded("web process", [&] {
        // With the process gone, the blank page that on_load_changed waits for may never finish,
        // so the close is completed from here.
        if (self->m_closing) {
            self->finish_close();
            return;
        }
        // The crash is recorded here and the answer says whether another reload is allowed. As the
        // log text below puts it, two crashes within a minute each reload the UI and the third
        // brings the error page, which ends a crash loop.
        if (self->m_crashes.record(crash_limit::clock::now())) {
            std::fprintf(stderr, "veskapp: the web process %s; reloading the UI\n",
                         termination_text(reason));
            // Loaded anew, not reloaded: a process that ended before the
            // UI's first page was committed leaves nothing to reload.
            const char* shown = webkit_web_view_get_uri(view);
            const std::string address = reload_address(shown ? shown : "");
            webkit_web_view_load_uri(view, address.c_str());
            return;
        }
        std::fprintf(stderr,
                     "veskapp: the web process %s, the third time within a minute; "
                     "showing the error page\n",
                     termination_text(reason));
        const std::string html{crash_page_html};
        const std::string start{identity::ui_start_address};
        // The error page is loaded under the UI's start address, so the view reports that address
        // while it is shown. It has no base address, so relative links in it would lead nowhere.
        webkit_web_view_load_alternate_html(view, html.c_str(), start.c_str(), nullptr);
    });
}

// --- navigation -----------------------------------------------------

gboolean app::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE; // responses: the engine shows what it can, downloads the rest
    auto* self = static_cast<app*>(data);
    bool decided = false;
    // Every path through decide_navigation returns true, so false here means that it was left
    // early by an exception. The navigation is then blocked rather than left undecided.
    guarded("navigation", [&] { decided = self->decide_navigation(decision, type); });
    if (!decided)
        webkit_policy_decision_ignore(decision);
    // TRUE tells WebKit that the decision has been made here and keeps its default handler out.
    return TRUE;
}

// Settles the decision exactly once on each path, with use or ignore. The choice itself is made by
// classify_navigation; this method gathers its facts and carries out the verdict.
bool app::decide_navigation(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string target = uri ? uri : "";
    // Both tests are needed. A script that calls click() on a link from a timer gives the type
    // "link clicked" but no user gesture, so it does not count as the user's click.
    const navigation_origin origin{
        .clicked_by_user = webkit_navigation_action_get_navigation_type(action) ==
                               WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                           webkit_navigation_action_is_user_gesture(action),
        .host_closing = m_closing,
    };
    // Deny shares its branch with default, so a verdict added later blocks the navigation until it
    // gets a case of its own.
    switch (classify_navigation(target, origin)) {
    case navigation_verdict::allow:
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // The app has one window; a page of ours never opens another.
            webkit_policy_decision_ignore(decision);
        } else {
            webkit_policy_decision_use(decision);
        }
        return true;
    case navigation_verdict::open_external:
        webkit_policy_decision_ignore(decision);
        open_externally(target);
        return true;
    case navigation_verdict::deny:
    default:
        webkit_policy_decision_ignore(decision);
        return true;
    }
}

// A failure is only logged. The navigation has already been ignored by then, so the page stays
// where it is.
void app::open_externally(const std::string& uri) {
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(m_window.get(), uri.c_str(), GDK_CURRENT_TIME, &error)) {
        log_error("open link", error);
        g_clear_error(&error);
    }
}

// --- automation (test build) ---------------------------------------

void app::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                gpointer data) {
    // The session takes its own reference to the info, so ours is released. The app pointer in
    // data is passed on to on_create_automation_view.
    WebKitApplicationInfo* info = webkit_application_info_new();
    const std::string name{identity::short_name};
    webkit_application_info_set_name(info, name.c_str());
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_automation_view), data);
}

// Under automation the window is built when the session asks for a view. A null answer means that
// there is none to give: one exists already, or building it failed inside the guard.
WebKitWebView* app::on_create_automation_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<app*>(data);
    if (self->m_view)
        return nullptr; // one window only
    WebKitWebView* view = nullptr;
    guarded("automation", [&] {
        self->create_window_and_view();
        self->load_start_page();
        view = self->m_view.get();
    });
    return view;
}

} // namespace vesk::platform
