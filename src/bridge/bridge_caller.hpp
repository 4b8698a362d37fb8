#pragma once
// Who may call the bridge: only the main frame of a UI document. The platform
// layer fills this in from the message and the view; the rule stays GTK-free.

#include <string>

namespace vesk::bridge {

struct bridge_caller {
    // The message came from the top frame's bridge world.
    bool main_frame = false;
    // The address of the calling frame, as its script saw it.
    std::string frame_address;
    // The address the view shows, as the engine knows it.
    std::string view_address;
    // While the host unloads the page to close, the view already shows the
    // blank page the host loads; this is the address it showed before. The
    // page's last calls (its final saves and backup) come from there.
    std::string unloading_address;
};

// Empty when the call may go on; else why it is refused (for the log).
std::string refusal_of(const bridge_caller& caller);

} // namespace vesk::bridge
