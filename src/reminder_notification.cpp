/*
 * Turns the page's JSON arguments into notices and ids, and a chosen action back into a script for
 * the page. Both parsers return nothing for malformed input instead of throwing. The id ties the
 * two directions together: it arrives in a notice and goes back unchanged in the event, unless it
 * holds invalid UTF-8.
 */
#include "reminder_notification.hpp"

namespace vesk {

std::optional<reminder_notice> parse_reminder_notice(const nlohmann::json& args) {
    if (!args.is_object())
        return std::nullopt;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = args.find(key);
        if (found == args.end() || !found->is_string())
            return std::nullopt;
        return found->get<std::string>();
    };
    auto id = text("id");
    auto title = text("title");
    auto body = text("body");
    // Title and body may be empty texts, but they must be present; only the id must also be
    // non-empty.
    if (!id || id->empty() || !title || !body)
        return std::nullopt;
    return reminder_notice{std::move(*id), std::move(*title), std::move(*body)};
}

std::optional<std::string> parse_reminder_id(const nlohmann::json& args) {
    if (!args.is_object())
        return std::nullopt;
    const auto found = args.find("id");
    if (found == args.end() || !found->is_string() || found->get<std::string>().empty())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<notification_action> action_of_key(std::string_view key) {
    if (key == show_action_key)
        return notification_action::show;
    if (key == snooze_action_key)
        return notification_action::snooze;
    return std::nullopt;
}

std::string action_event_script(std::string_view id, notification_action action) {
    // The id a"b with show dumps as {"action":"show","id":"a\"b"}, so a quote in it cannot end the
    // string early.
    const nlohmann::json detail{
        {"id", std::string(id)},
        {"action", action == notification_action::show ? "show" : "snooze"},
    };
    // dump() escapes quotes, backslashes and control characters; bytes that
    // are not UTF-8 become U+FFFD instead of throwing.
    return "window.dispatchEvent(new CustomEvent('reminder-notification-action', { detail: " +
           detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + " }));";
}

} // namespace vesk
