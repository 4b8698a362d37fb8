#include "command_dispatch.hpp"

#include "backup/backup_commands.hpp"

namespace vesk::bridge {
namespace {

command_answer not_found(std::string_view name) {
    return command_answer::failure("Command " + std::string(name) + " not found");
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
