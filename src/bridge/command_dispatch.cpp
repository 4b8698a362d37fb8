#include "command_dispatch.hpp"

#include "backup/backup_commands.hpp"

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
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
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
            --depth;
        }
    }
    return false;
}

// {enabled: boolean}
std::optional<bool> enabled_argument(const command_call& call) {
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
    if (!actions.notify_reminder || !actions.answer_later)
        return command_answer::result(false);
    actions.notify_reminder(*notice, [answer = actions.answer_later](bool shown) {
        answer(command_answer::result(shown));
    });
    return command_answer::later();
}

command_answer set_background_mode(const command_call& call, const native_actions& actions) {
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
    if (const auto error = actions.set_autostart(*enabled))
        return command_answer::failure("set_autostart: " + *error);
    return command_answer::result(true);
}

command_answer dispatch_backup(const command_call& call, const native_actions& actions) {
    const auto unavailable = [&] {
        return command_answer::failure(call.command + ": no backup folder");
    };
    if (call.command == "backup_create")
        return actions.backups ? backup::create_command(*actions.backups, call.args)
                               : unavailable();
    if (call.command == "backup_upload")
        return actions.backups ? backup::upload_command(*actions.backups, call.args)
                               : unavailable();
    if (call.command == "backup_list")
        return actions.backups ? backup::list_command(*actions.backups) : unavailable();
    if (call.command == "backup_read")
        return actions.backups ? backup::read_command(*actions.backups, call.args) : unavailable();
    if (call.command == "backup_open_folder") {
        if (!actions.backups || !actions.open_backup_folder || !actions.open_backup_folder())
            return command_answer::failure("backup_open_folder: the folder could not be shown");
        return command_answer::result(nullptr);
    }
    return not_found(call.command);
}

} // namespace

std::optional<command_call> parse_message(std::string_view text) {
    if (nests_deeper_than(text, max_message_depth))
        return std::nullopt;
    const auto message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object())
        return std::nullopt;
    const auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string())
        return std::nullopt;
    command_call call;
    call.command = cmd->get<std::string>();
    if (const auto args = message.find("args"); args != message.end() && args->is_object())
        call.args = *args;
    return call;
}

command_answer dispatch(const command_call& call, const native_actions& actions) {
    // Names of the form "plugin:<module>|<command>" address built-in modules of
    // a window shell; this host has none, so no such call is ever granted.
    if (call.command.rfind("plugin:", 0) == 0)
        return not_found(call.command);

    if (call.command == "flash_taskbar") {
        // Arguments are ignored: the calling window is the one that flashes.
        if (!actions.flash_taskbar || !actions.flash_taskbar())
            return command_answer::failure("flash_taskbar: the calling window is unavailable");
        return command_answer::result(nullptr);
    }
    if (call.command == "notify_reminder")
        return notify_reminder(call, actions);
    if (call.command == "set_background_mode")
        return set_background_mode(call, actions);
    if (call.command == "set_autostart")
        return set_autostart(call, actions);
    if (call.command == "get_autostart")
        return actions.get_autostart ? command_answer::result(actions.get_autostart())
                                     : unavailable(call);
    if (call.command == "quit_app") {
        if (!actions.quit_app)
            return unavailable(call);
        actions.quit_app();
        return command_answer::result(nullptr);
    }

    if (call.command.rfind("backup_", 0) == 0)
        return dispatch_backup(call, actions);
    return not_found(call.command);
}

command_answer handle_message(std::string_view text, const native_actions& actions) {
    const auto call = parse_message(text);
    if (!call)
        return command_answer::failure("Malformed command message");
    return dispatch(*call, actions);
}

} // namespace vesk::bridge
