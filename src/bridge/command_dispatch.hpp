#pragma once
// The host side of the command bridge: message parsing and command dispatch.
// GTK-free; the platform layer supplies the native actions.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::backup {
class backup_store;
}

namespace vesk::bridge {

struct command_call {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
};

// A result is a JSON value for the page's promise to resolve with; an error
// is the text it rejects with.
struct command_answer {
    bool ok = true;
    nlohmann::json value;
    std::string error;

    static command_answer result(nlohmann::json v) { return {true, std::move(v), {}}; }
    static command_answer failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

// Parses the JSON text the page's shim sends: {"cmd": text, "args": object,
// "options": any}. Nothing when the text is not such a message.
std::optional<command_call> parse_message(std::string_view text);

// Native actions the commands need from the window of the calling view.
struct native_actions {
    // Asks for the user's attention; false when the window is unavailable.
    std::function<bool()> flash_taskbar;
    // The backup folder; the backup commands fail without one.
    backup::backup_store* backups = nullptr;
    // Shows the backup folder in the user's file manager; false on failure.
    std::function<bool()> open_backup_folder = nullptr;
};

command_answer dispatch(const command_call& call, const native_actions& actions);

// The whole round trip, as the platform layer calls it.
command_answer handle_message(std::string_view text, const native_actions& actions);

} // namespace vesk::bridge
