/*
 * Turns one JSON message from the page into a command_answer. handle_message parses the text,
 * dispatch looks the name up in a fixed table, and the handler found there checks its arguments
 * and the native action or store it needs before acting. An answer is either ready on return or
 * marked as later; then answer_later carries the real one once a worker, the notification service
 * or the folder dialog is done. Disk work and sync work go through separate workers, while upload
 * pieces and downloads are handled before the handler returns.
 */
#include "command_dispatch.hpp"

#include "backup/backup_commands.hpp"
#include "documents/document_commands.hpp"
#include "sync/sync_commands.hpp"
#include "sync/sync_errors.hpp"
#include "tray_menu.hpp"

#include <chrono>

#include <utility>

namespace vesk::bridge {
namespace {

command_answer not_found(std::string_view name) {
    return command_answer::failure("Command " + std::string(name) + " not found");
}

// Copying and freeing a JSON value recurses once per level, so a hostile
// message nested deep enough would overflow the stack. Counting brackets
// outside strings is enough: whatever the text is, the parser rejects it
// anyway unless it is well-formed.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
    // With limit 2, [[1]] reaches depth 2 and passes, while [[[1]]] returns true at its third
    // bracket; brackets within a JSON string leave the depth alone.
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string; otherwise the text behind it would be counted as structure.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit)
                return true;
        } else if ((c == '}' || c == ']') && depth > 0) {
            // Kinds are not matched, so } may close [. The depth > 0 test keeps a surplus closer
            // from wrapping the unsigned counter to a huge value.
            --depth;
        }
    }
    return false;
}

// {enabled: boolean}
std::optional<bool> enabled_argument(const command_call& call) {
    // Strict on type: 1 or "true" gives nothing. A valid false is a filled optional, so callers
    // must test the optional before the bool inside it.
    const auto found = call.args.find("enabled");
    if (found == call.args.end() || !found->is_boolean())
        return std::nullopt;
    return found->get<bool>();
}

command_answer needs_enabled(const command_call& call) {
    return command_answer::failure(call.command + ": enabled must be true or false");
}

command_answer unavailable(const command_call& call) {
    return command_answer::failure(call.command + ": not available");
}

command_answer notify_reminder(const command_call& call, const native_actions& actions) {
    const auto notice = parse_reminder_notice(call.args);
    if (!notice)
        return command_answer::failure("notify_reminder: id, title and body must be texts");
    // Without a way to show the notice or to answer later, the call resolves at once with false;
    // returning later() with nobody to complete it would leave the page's promise pending.
    if (!actions.notify_reminder || !actions.answer_later)
        return command_answer::result(false);
    // The callback keeps its own copy of answer_later, because `actions` is just a reference and
    // may be gone by the time the service reports back.
    actions.notify_reminder(*notice, [answer = actions.answer_later](bool shown) {
        answer(command_answer::result(shown));
    });
    return command_answer::later();
}

command_answer withdraw_reminder(const command_call& call, const native_actions& actions) {
    const auto id = parse_reminder_id(call.args);
    if (!id)
        return command_answer::failure("withdraw_reminder: id must be a text");
    // A host without this action answers like one that shows no such notification: false, not an
    // error.
    if (!actions.withdraw_reminder)
        return command_answer::result(false);
    return command_answer::result(actions.withdraw_reminder(*id));
}

command_answer set_background_mode(const command_call& call, const native_actions& actions) {
    // The argument is checked before the action, so a malformed call gets the same error whether
    // or not the host supports the command.
    const auto enabled = enabled_argument(call);
    if (!enabled)
        return needs_enabled(call);
    if (!actions.set_background_mode)
        return unavailable(call);
    actions.set_background_mode(*enabled);
    return command_answer::result(nullptr);
}

command_answer set_autostart(const command_call& call, const native_actions& actions) {
    const auto enabled = enabled_argument(call);
    if (!enabled)
        return needs_enabled(call);
    if (!actions.set_autostart)
        return unavailable(call);
    // The action's own message is kept behind the command name, so the page learns why the entry
    // could not be written or removed.
    if (const auto written = actions.set_autostart(*enabled); !written.ok())
        return command_answer::failure("set_autostart: " + written.error().message);
    return command_answer::result(true);
}

command_answer flash_taskbar(const command_call&, const native_actions& actions) {
    // Arguments are ignored: the calling window is the one that flashes.
    if (!actions.flash_taskbar || !actions.flash_taskbar())
        return command_answer::failure("flash_taskbar: the calling window is unavailable");
    return command_answer::result(nullptr);
}

command_answer get_autostart(const command_call& call, const native_actions& actions) {
    // A missing action is an error here, not false, so the page can tell "off" from "cannot know".
    return actions.get_autostart ? command_answer::result(actions.get_autostart())
                                 : unavailable(call);
}

command_answer tray_set_due_today(const command_call& call, const native_actions& actions) {
    const auto count = parse_due_today(call.args);
    if (!count)
        return command_answer::failure(
            "tray_set_due_today: count must be a whole number from 0 to " +
            std::to_string(max_due_today));
    // No tray (or no window) is no failure: the count has nowhere to go.
    if (actions.set_due_today)
        actions.set_due_today(*count);
    return command_answer::result(nullptr);
}

command_answer quit_app(const command_call& call, const native_actions& actions) {
    if (!actions.quit_app)
        return unavailable(call);
    actions.quit_app();
    return command_answer::result(nullptr);
}

using worker_fn = std::function<void(documents::disk_task, documents::disk_worker::done_fn done)>;

// Work handed to `worker`; the call is answered when it is done. Without a
// worker (unit tests) the work runs at once.
command_answer on_worker(const worker_fn& worker, const native_actions& actions,
                         result<documents::disk_task> task) {
    // A command that rejects its arguments delivers an error in place of a task; it is answered at
    // once and nothing is queued.
    if (!task.ok())
        return command_answer::failure(task.error().message);
    // Deferring needs both the worker and answer_later. If either is missing, run() blocks this
    // thread and its outcome is the direct answer.
    if (!worker || !actions.answer_later)
        return command_answer::from(task.value().run());
    // The task is moved out, so `task` must not be used below. The lambda copies answer_later
    // since it may run after this function and its `actions` reference are gone.
    worker(std::move(task).value(),
           [answer = actions.answer_later](const documents::task_result& done) {
               answer(command_answer::from(done));
           });
    return command_answer::later();
}

// Disk work goes to the worker; the call is answered when it is done.
command_answer off_main(const command_call&, const native_actions& actions,
                        result<documents::disk_task> task) {
    return on_worker(actions.run_on_worker, actions, std::move(task));
}

command_answer no_backups(const command_call& call) {
    return command_answer::failure(call.command + ": no backup folder");
}

command_answer no_documents(const command_call& call) {
    return command_answer::failure(call.command + ": no documents folder");
}

command_answer backup_create(const command_call& call, const native_actions& actions) {
    if (!actions.backups)
        return no_backups(call);
    // Only the backup store is required; `documents` is passed as a pointer and may be null.
    return off_main(call, actions,
                    backup::create_command(*actions.backups, actions.documents, call.args));
}

command_answer backup_upload(const command_call& call, const native_actions& actions) {
    if (!actions.backups)
        return no_backups(call);
    // Handled before the call returns, without the worker, so pieces are taken in the order their
    // calls arrive.
    return command_answer::from(backup::upload_command(*actions.backups, call.args));
}

command_answer backup_list(const command_call& call, const native_actions& actions) {
    if (!actions.backups)
        return no_backups(call);
    return off_main(call, actions, backup::list_command(*actions.backups));
}

command_answer backup_read(const command_call& call, const native_actions& actions) {
    if (!actions.backups)
        return no_backups(call);
    // Backups can be read without a documents folder; the test keeps a null pointer from being
    // dereferenced and passes null for the downloads instead.
    return off_main(
        call, actions,
        backup::read_command(*actions.backups, call.args,
                             actions.documents ? &actions.documents->downloads() : nullptr));
}

command_answer documents_load(const command_call& call, const native_actions& actions) {
    if (!actions.documents)
        return no_documents(call);
    return off_main(call, actions, documents::load_command(*actions.documents));
}

command_answer documents_move_in(const command_call& call, const native_actions& actions) {
    if (!actions.documents)
        return no_documents(call);
    // The backup store is optional here and may arrive as null, unlike the documents folder
    // checked above.
    return off_main(call, actions,
                    documents::move_in_command(*actions.documents, actions.backups, call.args));
}

command_answer document_download(const command_call& call, const native_actions& actions) {
    if (!actions.documents)
        return no_documents(call);
    return command_answer::from(documents::download_command(*actions.documents, call.args));
}

command_answer document_upload(const command_call& call, const native_actions& actions) {
    if (!actions.documents)
        return no_documents(call);
    return command_answer::from(documents::upload_command(*actions.documents, call.args));
}

command_answer document_write(const command_call& call, const native_actions& actions) {
    if (!actions.documents)
        return no_documents(call);
    return off_main(call, actions, documents::write_command(*actions.documents, call.args));
}

// Wall-clock time, which can jump when the system time is set: fit for naming copies, not for
// measuring durations.
std::int64_t system_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

command_answer document_keep_aside(const command_call& call, const native_actions& actions) {
    if (!actions.documents)
        return no_documents(call);
    // The clock function is handed over, not a reading of it. Calling an empty std::function
    // throws, so an unset now_ms is replaced by system_now_ms.
    return off_main(call, actions,
                    documents::keep_aside_command(*actions.documents, call.args,
                                                  actions.now_ms ? actions.now_ms : system_now_ms));
}

command_answer storage_info(const command_call& call, const native_actions& actions) {
    if (!actions.documents)
        return no_documents(call);
    return off_main(call, actions,
                    documents::storage_info_command(*actions.documents, actions.backups));
}

command_answer backup_open_folder(const command_call&, const native_actions& actions) {
    // Evaluation stops at the first missing part, so the action is called only when it is set and
    // a store exists; all three causes share one message.
    if (!actions.backups || !actions.open_backup_folder || !actions.open_backup_folder())
        return command_answer::failure("backup_open_folder: the folder could not be shown");
    return command_answer::result(nullptr);
}

command_answer no_sync(const command_call& call) {
    // sync_error builds the text with the io kind, and just its message is passed on, since a
    // failed answer carries text alone.
    return command_answer::failure(
        sync::sync_error(sync::failure::io, call.command + ": sync is not available").message);
}

// Sync work goes to its own worker: a slow server never holds a document write.
template <auto make_task>
command_answer sync_on_worker(const command_call& call, const native_actions& actions) {
    if (!actions.sync)
        return no_sync(call);
    // make_task is a template argument, so each instance is a plain function that fits the table's
    // handler pointer. It turns the service and the arguments into a task or an error, which
    // on_worker then sorts out.
    return on_worker(actions.run_on_sync_worker, actions, make_task(*actions.sync, call.args));
}

command_answer sync_upload(const command_call& call, const native_actions& actions) {
    if (!actions.sync)
        return no_sync(call);
    // Not built from sync_on_worker because upload_command returns a finished outcome, not a task
    // to queue.
    return command_answer::from(sync::upload_command(*actions.sync, call.args));
}

command_answer sync_choose_folder(const command_call& call, const native_actions& actions) {
    if (!actions.choose_folder || !actions.answer_later)
        return no_sync(call);
    // Cancelling is a success with {"path": null}, not an error. Both branches are wrapped as json
    // because the conditional needs one common type for text and null.
    actions.choose_folder([answer = actions.answer_later](std::optional<std::string> path) {
        answer(command_answer::result(
            nlohmann::json{{"path", path ? nlohmann::json(*path) : nlohmann::json(nullptr)}}));
    });
    return command_answer::later();
}

using handler = command_answer (*)(const command_call&, const native_actions&);

// Every command the page may call: name, handler.
constexpr std::pair<std::string_view, handler> commands[] = {
    {"flash_taskbar", flash_taskbar},
    {"notify_reminder", notify_reminder},
    {"withdraw_reminder", withdraw_reminder},
    {"set_background_mode", set_background_mode},
    {"set_autostart", set_autostart},
    {"get_autostart", get_autostart},
    {"quit_app", quit_app},
    {"tray_set_due_today", tray_set_due_today},
    {"backup_create", backup_create},
    {"backup_upload", backup_upload},
    {"backup_list", backup_list},
    {"backup_read", backup_read},
    {"backup_open_folder", backup_open_folder},
    {"documents_load", documents_load},
    {"documents_move_in", documents_move_in},
    {"document_download", document_download},
    {"document_upload", document_upload},
    {"document_write", document_write},
    {"document_keep_aside", document_keep_aside},
    {"storage_info", storage_info},
    {"sync_target_set", sync_on_worker<sync::target_set_command>},
    {"sync_password_set", sync_on_worker<sync::password_set_command>},
    {"sync_password_state", sync_on_worker<sync::password_state_command>},
    {"sync_password_forget", sync_on_worker<sync::password_forget_command>},
    {"sync_choose_folder", sync_choose_folder},
    {"sync_list", sync_on_worker<sync::list_command>},
    {"sync_read", sync_on_worker<sync::read_command>},
    {"sync_upload", sync_upload},
    {"sync_write", sync_on_worker<sync::write_command>},
    {"sync_delete", sync_on_worker<sync::delete_command>},
};

} // namespace

std::optional<command_call> parse_message(std::string_view text) {
    // Must come before the parse: once a value nested too deep is built, it also has to be freed.
    if (nests_deeper_than(text, max_message_depth))
        return std::nullopt;
    // With exceptions off, broken text gives a discarded value, which is no object, so one test
    // covers bad JSON as well as a top-level list or number.
    const auto message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object())
        return std::nullopt;
    const auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string())
        return std::nullopt;
    command_call call;
    call.command = cmd->get<std::string>();
    // Missing args, or args of another type such as null or a list, leave the default empty
    // object. {"cmd":"set_autostart"} therefore parses, and the handler reports the missing
    // `enabled` itself.
    if (const auto args = message.find("args"); args != message.end() && args->is_object())
        call.args = *args;
    return call;
}

command_answer dispatch(const command_call& call, const native_actions& actions) {
    // Names of the form "plugin:<module>|<command>" address built-in modules of
    // a window shell; this host has none, so no such name is in the table.
    for (const auto& [name, run] : commands) {
        // The whole name must match, case included. A handler that is not listed in the table
        // cannot be reached from the page.
        if (name == call.command)
            return run(call, actions);
    }
    return not_found(call.command);
}

command_answer handle_message(std::string_view text, const native_actions& actions) {
    const auto call = parse_message(text);
    // No command name is known at this point, so the error is a general one; a well-formed message
    // with an unknown name passes here and fails in dispatch.
    if (!call)
        return command_answer::failure("Malformed command message");
    return dispatch(*call, actions);
}

} // namespace vesk::bridge
