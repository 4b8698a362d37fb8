// The command bridge: messages from the page in, answers out, and the
// native actions the commands need.

#include "app.hpp"

#include "../../autostart.hpp"
#include "../../bridge/bridge_caller.hpp"
#include "folder_chooser.hpp"
#include "gtk_support.hpp"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

namespace vesk::platform {
namespace {

// Autostart is on exactly when its file exists, the same test as in autostart_enabled. Turning it
// off therefore removes the file instead of editing it.
noresult set_autostart(bool enabled) {
    const char* config = g_get_user_config_dir();
    const auto path = autostart_file_path(config ? config : "");
    if (!path)
        return make_error("the user's config folder is unknown");
    if (!enabled)
        return remove_autostart_file(*path);
    std::error_code error;
    // This link names the running program by its full path, however it was started, so the entry
    // does not depend on a working folder or PATH. The error_code form reports failure without
    // throwing.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return make_error("cannot find this program's file: " + error.message(), error.value());
    return write_autostart_file(*path, autostart_entry(executable.string()));
}

// Runs `work` on the main loop (from any thread).
void run_on_main(std::function<void()> work) {
    using closure = std::function<void()>;
    // GLib carries only a plain pointer, so the closure moves to the heap. release() hands it
    // over, and the last lambda, GLib's destroy notification, frees it after the run, or without
    // one if the source is dropped.
    auto owned = std::make_unique<closure>(std::move(work));
    // A null context means the default one. Called on the thread that owns it, this runs the work
    // at once, before returning; from another thread it is queued. Callers must cope with both.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) {
            guarded("disk work answer", [&] { (*static_cast<closure*>(data))(); });
            return G_SOURCE_REMOVE;
        },
        owned.release(),
        [](gpointer data) { std::unique_ptr<closure>(static_cast<closure*>(data)); });
}

// Only the file's presence counts, not its content. An unknown config folder reads as off.
bool autostart_enabled() {
    const char* config = g_get_user_config_dir();
    const auto path = autostart_file_path(config ? config : "");
    return path && g_file_test(path->c_str(), G_FILE_TEST_EXISTS);
}

std::string nullable(const char* text) {
    return text ? text : "";
}

// A missing property comes back as undefined, which is no string. Missing and wrongly typed
// members thus both give empty text.
std::string string_member(JSCValue* object, const char* name) {
    auto value = gtk::gobject_ptr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
    return value && jsc_value_is_string(value.get())
               ? gtk::take_string(jsc_value_to_string(value.get()))
               : "";
}

// The bridge world posts {top, url, call}; anything else is no call.
struct posted_call {
    // The defaults describe a caller outside the main frame, so a message that cannot be read
    // claims nothing.
    bool main_frame = false;
    std::string frame_address;
    std::string text;
};

// Never reports an error: a malformed message yields the defaults, and refusal_of then judges the
// caller. The top member must be a real boolean; 1 or "true" leaves main_frame false.
posted_call read_call(JSCValue* message) {
    posted_call call;
    if (!jsc_value_is_object(message))
        return call;
    auto top = gtk::gobject_ptr<JSCValue>::adopt(jsc_value_object_get_property(message, "top"));
    call.main_frame = top && jsc_value_is_boolean(top.get()) && jsc_value_to_boolean(top.get());
    call.frame_address = string_member(message, "url");
    call.text = string_member(message, "call");
    return call;
}

} // namespace

using gtk::gobject_ptr;

// The result says whether there is a window, not whether the hint was set: with an active window
// it is true and nothing changes. on_focus_in clears the hint.
bool app::flash_taskbar() {
    if (!m_window)
        return false;
    // Like a taskbar flash that stops on activation: the hint is set only
    // while the window is in the background and cleared on focus.
    if (!gtk_window_is_active(m_window.get()))
        gtk_window_set_urgency_hint(m_window.get(), TRUE);
    return true;
}

bool app::open_backup_folder() {
    const std::string& folder = m_backups->folder();
    // Missing parent folders are created too, open to the user alone, and a folder that exists
    // already counts as success.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        return false;
    GError* error = nullptr;
    const std::string uri = gtk::take_string(g_filename_to_uri(folder.c_str(), nullptr, &error));
    // Empty text means that the path could not be turned into a URI. That call and the launch both
    // fill error, so one branch serves either failure.
    if (uri.empty() || !g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        log_error("open the backup folder", error);
        g_clear_error(&error);
        return false;
    }
    return true;
}

// Built anew for each message. The lambdas hold a bare this and the backups, documents and sync
// pointers are borrowed, so no copy may outlive the app. Where a worker is absent, its run
// function stays empty and must be tested before use.
bridge::native_actions app::native_actions() {
    bridge::native_actions actions;
    actions.flash_taskbar = [this] { return flash_taskbar(); };
    actions.notify_reminder = [this](const reminder_notice& notice,
                                     std::function<void(bool)> done) {
        m_notifier->notify(notice, std::move(done));
    };
    actions.withdraw_reminder = [this](const std::string& id) { return m_notifier->withdraw(id); };
    actions.set_background_mode = [this](bool enabled) { m_background_mode = enabled; };
    actions.set_autostart = [](bool enabled) { return set_autostart(enabled); };
    actions.get_autostart = [] { return autostart_enabled(); };
    actions.quit_app = [this] { quit_soon(); };
    actions.set_due_today = [this](int count) {
        // Without a tray the count is dropped.
        if (m_tray)
            m_tray->set_due_today(count);
    };
    actions.backups = m_backups.get();
    actions.documents = m_documents.get();
    if (m_worker) {
        actions.run_on_worker = [this](documents::disk_task task,
                                       documents::disk_worker::done_fn done) {
            // The task's outcome is handed back through run_on_main, so done runs on the main
            // loop, where the page can be answered. The outcome is only lent to the callback, so
            // the closure takes a copy that is still good when it runs later.
            m_worker->post(std::move(task),
                           [done = std::move(done)](const documents::task_result& outcome) {
                               run_on_main([done, outcome] { done(outcome); });
                           });
        };
    }
    actions.open_backup_folder = [this] { return open_backup_folder(); };
    actions.sync = m_sync.get();
    if (m_sync_worker) {
        actions.run_on_sync_worker = [this](documents::disk_task task,
                                            documents::disk_worker::done_fn done) {
            // The same way back to the main loop as above, with the tasks going to the sync
            // worker.
            m_sync_worker->post(std::move(task),
                                [done = std::move(done)](const documents::task_result& outcome) {
                                    run_on_main([done, outcome] { done(outcome); });
                                });
        };
    }
    actions.choose_folder = [this](std::function<void(std::optional<std::string>)> done) {
        choose_folder(m_window.get(), std::move(done));
    };
    return actions;
}

// False when the value cannot be handed to the page.
bool app::send_answer(WebKitScriptMessageReply* reply, JSCContext* context,
                      const bridge::command_answer& answer) {
    // An error rejects the page's promise, and it still counts as answered. False means that the
    // reply is unused, and the caller must then send one itself.
    if (!answer.ok()) {
        webkit_script_message_reply_return_error_message(reply, answer.error().c_str());
        return true;
    }
    // The answer crosses as JSON text and is parsed inside the message's own context, because a
    // JavaScript value belongs to one context.
    const std::string json = answer.value().dump();
    auto value = gobject_ptr<JSCValue>::adopt(jsc_value_new_from_json(context, json.c_str()));
    if (!value)
        return false;
    webkit_script_message_reply_return_value(reply, value.get());
    return true;
}

gboolean app::on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                                WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<app*>(data);
    // Every call is answered, also when running it fails: an unanswered
    // one leaves the page's promise pending for ever.
    bool replied = false;
    guarded("command bridge", [&] {
        const auto call = read_call(message);
        // The caller is judged before the call text is used. The addresses of the posting frame
        // and of the view go in separately so that they can be compared; a missing view gives
        // empty text.
        const bridge::bridge_caller caller{
            .main_frame = call.main_frame,
            .frame_address = call.frame_address,
            .view_address =
                self->m_view ? nullable(webkit_web_view_get_uri(self->m_view.get())) : "",
            .unloading_address = self->m_unloading_address,
        };
        if (const std::string refusal = bridge::refusal_of(caller); !refusal.empty()) {
            // The reason stays in the log; the page gets a general message only.
            std::fprintf(stderr, "veskapp: command bridge: refused %s\n", refusal.c_str());
            webkit_script_message_reply_return_error_message(reply, "The call was refused");
            replied = true;
            return;
        }
        const std::string& text = call.text;
        auto actions = self->native_actions();
        // Commands that finish later answer through kept references.
        std::shared_ptr<WebKitScriptMessageReply> kept(webkit_script_message_reply_ref(reply),
                                                       webkit_script_message_reply_unref);
        std::shared_ptr<JSCContext> context(
            JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))), g_object_unref);
        // Does for late answers what the end of this method does for immediate ones: if sending
        // fails or throws, the page still gets an error.
        actions.answer_later = [kept, context](const bridge::command_answer& answer) {
            bool sent = false;
            guarded("command bridge",
                    [&] { sent = send_answer(kept.get(), context.get(), answer); });
            if (!sent)
                webkit_script_message_reply_return_error_message(kept.get(), "The command failed");
        };
        const auto answer = bridge::handle_message(text, actions);
        // A deferred answer counts as replied because answer_later has taken over the duty. The
        // short circuit keeps send_answer away from it; otherwise the same reply would be used
        // twice.
        replied = answer.deferred() || send_answer(reply, jsc_value_get_context(message), answer);
    });
    if (!replied)
        webkit_script_message_reply_return_error_message(reply, "The command failed");
    return TRUE;
}

} // namespace vesk::platform
