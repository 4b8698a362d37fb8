#include "bridge_caller.hpp"

#include "../navigation_policy.hpp"

namespace vesk::bridge {

std::string refusal_of(const bridge_caller& caller) {
    if (!caller.main_frame)
        return "a call from a frame inside the page";
    if (!is_ui_address(caller.frame_address))
        return "a call from " +
               (caller.frame_address.empty() ? "an unknown address" : caller.frame_address);
    // The engine's own view of the page, which no script can change. The
    // blank page the host itself loads to close stands for the page it unloads.
    const std::string& shown =
        caller.view_address == "about:blank" && !caller.unloading_address.empty()
            ? caller.unloading_address
            : caller.view_address;
    if (!is_ui_address(shown))
        return "a call while the window shows " + (shown.empty() ? "no page" : shown);
    return {};
}

} // namespace vesk::bridge
