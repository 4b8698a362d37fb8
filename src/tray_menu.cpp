/*
 * Answers the tray icon's questions from the arguments alone, from whether it is shown to which
 * script reaches the page; no state is kept, so a parsed count has to be passed back in for each
 * title.
 */
#include "tray_menu.hpp"

#include "app_identity.hpp"

namespace vesk {

bool tray_shown(bool watcher_present, bool host_registered) {
    return watcher_present && host_registered;
}

std::optional<int> parse_due_today(const nlohmann::json& args) {
    if (!args.is_object())
        return std::nullopt;
    const auto found = args.find("count");
    // Whole numbers only: JSON's 3.0 is a float here, and so is refused.
    if (found == args.end() || !found->is_number_integer())
        return std::nullopt;
    // Parsed non-negative numbers are stored unsigned. Comparing them unsigned matters for huge
    // ones: 2^63 read as int64 would turn negative. The cast to int follows the range check.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(max_due_today)
                   ? std::optional<int>(static_cast<int>(value))
                   : std::nullopt;
    }
    // Negative numbers land here, as do signed values built in C++.
    const auto value = found->get<std::int64_t>();
    if (value < 0 || value > max_due_today)
        return std::nullopt;
    return static_cast<int>(value);
}

std::string tray_title(std::optional<int> due_today) {
    std::string title(identity::product_name);
    if (!due_today)
        return title;
    // Zero is a finished count and gets its own sentence, unlike an empty due_today.
    if (*due_today == 0)
        return title + "：今天没有到期的待办";
    return title + "：今天有 " + std::to_string(*due_today) + " 张待办到期";
}

window_toggle toggle_for(bool visible, bool minimised, bool active) {
    return visible && !minimised && active ? window_toggle::hide : window_toggle::show;
}

std::optional<std::string> tray_event_script(tray_action action) {
    if (action != tray_action::new_todo)
        return std::nullopt;
    return "window.dispatchEvent(new CustomEvent('tray-action', { detail: { action: "
           "'new-todo' } }));";
}

} // namespace vesk
