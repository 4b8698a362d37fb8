#pragma once
// The host side of the command bridge: message parsing and command dispatch.
// GTK-free; the platform layer supplies the native actions.

#include "../reminder_notification.hpp"
#include "../result.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "../documents/disk_worker.hpp"

namespace vesk::backup {
class backup_store;
}
namespace vesk::documents {
class document_folder;
}
namespace vesk::sync {
class sync_service;
}

namespace vesk::bridge {

struct command_call {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
};

// A result is a JSON value for the page's promise to resolve with; an error
// is the text it rejects with. A deferred answer comes later, through
// native_actions::answer_later.
class command_answer {
  public:
    static command_answer result(nlohmann::json v) { return {std::move(v), false}; }
    static command_answer failure(std::string text) { return {make_error(std::move(text)), false}; }
    static command_answer later() { return {nlohmann::json(nullptr), true}; }
    static command_answer from(vesk::result<nlohmann::json> outcome) {
        return {std::move(outcome), false};
    }

    bool ok() const { return m_outcome.ok(); }
    bool deferred() const { return m_deferred; }
    const nlohmann::json& value() const { return m_outcome.value(); }
    const std::string& error() const { return m_outcome.error().message; }

  private:
    command_answer(vesk::result<nlohmann::json> outcome, bool deferred)
        : m_outcome(std::move(outcome)), m_deferred(deferred) {}

    vesk::result<nlohmann::json> m_outcome;
    bool m_deferred;
};

// Deepest nesting of arrays and objects a message may have, counting the
// message object itself as level 1.
inline constexpr std::size_t max_message_depth = 512;

// Parses the JSON text the page's shim sends: {"cmd": text, "args": object,
// "options": any}. Nothing when the text is not such a message or nests
// deeper than max_message_depth.
std::optional<command_call> parse_message(std::string_view text);

// Native actions the commands need from the window of the calling view.
struct native_actions {
    // Asks for the user's attention; false when the window is unavailable.
    std::function<bool()> flash_taskbar;
    // Hands a reminder to the desktop's notification service; `done` learns
    // whether a service took it.
    std::function<void(const reminder_notice&, std::function<void(bool)> done)> notify_reminder =
        nullptr;
    // Closes the notification of a reminder; false when none of this run shows it.
    std::function<bool(const std::string& id)> withdraw_reminder = nullptr;
    // While on, closing the window hides it instead of quitting.
    std::function<void(bool)> set_background_mode = nullptr;
    // Writes or removes the login autostart entry.
    std::function<noresult(bool)> set_autostart = nullptr;
    std::function<bool()> get_autostart = nullptr;
    // How many cards are due today, for the tray icon's title.
    std::function<void(int)> set_due_today = nullptr;
    // The normal close that keeps every write.
    std::function<void()> quit_app = nullptr;
    // Answers this call later, for commands whose result comes back later.
    std::function<void(command_answer)> answer_later = nullptr;
    // The backup folder; the backup commands fail without one.
    backup::backup_store* backups = nullptr;
    // Shows the backup folder in the user's file manager; false on failure.
    std::function<bool()> open_backup_folder = nullptr;
    // The documents folder; the document commands fail without one.
    documents::document_folder* documents = nullptr;
    // Runs disk work off the main loop and hands its result to `done` on the
    // main loop. Unset (unit tests), the work runs at once.
    std::function<void(documents::disk_task, documents::disk_worker::done_fn done)> run_on_worker =
        nullptr;
    // The sync target and its passwords; the sync commands fail without it.
    sync::sync_service* sync = nullptr;
    // Runs sync work (files and network) on the sync worker, like run_on_worker.
    std::function<void(documents::disk_task, documents::disk_worker::done_fn done)>
        run_on_sync_worker = nullptr;
    // Asks the user for a folder; `done` gets its path, nothing when cancelled.
    std::function<void(std::function<void(std::optional<std::string>)> done)> choose_folder =
        nullptr;
    // Milliseconds since 1970 (names of kept-aside copies).
    std::function<std::int64_t()> now_ms = nullptr;
};

// Runs a command; an unknown name fails.
command_answer dispatch(const command_call& call, const native_actions& actions);

// The whole round trip, as the platform layer calls it.
command_answer handle_message(std::string_view text, const native_actions& actions);

} // namespace vesk::bridge
