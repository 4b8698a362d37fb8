#pragma once
// The tray indicator, the part without the desktop: when it is shown, its
// menu, its title (the tooltip hosts draw) and what a click on it does.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// Shown only while a StatusNotifierItem host is registered: without one the
// library would fall back to an old-style tray icon that most desktops no
// longer draw, and the user would look for an icon that is not there.
bool tray_shown(bool watcher_present, bool host_registered);

enum class tray_action { show_window, new_todo, quit };

struct tray_menu_entry {
    tray_action action;
    std::string_view label;
};

// In menu order; the first entry is also what a click on the icon stands for.
inline constexpr std::array<tray_menu_entry, 3> tray_menu{{
    {tray_action::show_window, "显示窗口"},
    {tray_action::new_todo, "新建待办"},
    {tray_action::quit, "退出"},
}};

// Most cards the page may report as due today; more is a faulty call.
inline constexpr std::int64_t max_due_today = 1'000'000;

// {count}: a whole number from 0 to max_due_today; nothing otherwise.
std::optional<int> parse_due_today(const nlohmann::json& args);

// The indicator's title, which hosts show as its tooltip. Before the page has
// counted (`due_today` empty) it is the product name alone.
std::string tray_title(std::optional<int> due_today);

enum class window_toggle { show, hide };

// A click on the icon hides the window the user is looking at and brings
// back one that is hidden, minimised or behind others.
window_toggle toggle_for(bool visible, bool minimised, bool active);

// Script that raises `tray-action` in the page with {action: "new-todo"}:
// the page opens its new-card dialog. Nothing for the actions the host
// does itself.
std::optional<std::string> tray_event_script(tray_action action);

} // namespace vesk
