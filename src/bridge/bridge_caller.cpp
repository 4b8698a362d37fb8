#include "bridge_caller.hpp"

#include "../navigation_policy.hpp"

namespace vesk::bridge {

std::string refusal_of(const bridge_caller& caller) {
    if (!caller.main_frame)
        return "a call from a frame inside the page";
    if (!is_ui_address(caller.frame_address))
        return "a call from " +
               (caller.frame_address.empty() ? "an unknown address" : caller.frame_address);
    // The engine's own view of the page, which no script can change.
    if (!is_ui_address(caller.view_address))
        return "a call while the window shows " +
               (caller.view_address.empty() ? "no page" : caller.view_address);
    return {};
}

} // namespace vesk::bridge
