#pragma once
// Desktop notifications of reminders, the part without the desktop: what the
// page asks for, which notification actions exist, and how a chosen action
// reaches the page.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

struct reminder_notice {
    std::string id; // a later notice with the same id replaces the earlier one
    std::string title;
    std::string body;
};

// {id, title, body}, all texts, id not empty; nothing otherwise.
std::optional<reminder_notice> parse_reminder_notice(const nlohmann::json& args);

// {id}, a text not empty: the reminder whose notification is withdrawn.
std::optional<std::string> parse_reminder_id(const nlohmann::json& args);

enum class notification_action { show, snooze };

// The action keys the host offers to the notification service, with labels.
inline constexpr std::string_view show_action_key = "default";
inline constexpr std::string_view snooze_action_key = "snooze";
inline constexpr std::string_view show_action_label = "查看";
inline constexpr std::string_view snooze_action_label = "稍后提醒";

// The action a key names; nothing for keys the host never offered.
std::optional<notification_action> action_of_key(std::string_view key);

// Script that raises `reminder-notification-action` in the page with
// {id, action}; the id goes in as a JSON string, whatever it holds.
std::string action_event_script(std::string_view id, notification_action action);

} // namespace vesk
