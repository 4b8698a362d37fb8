#pragma once
// Which addresses a frame of the web view may open. Only documents of the UI
// origin can reach the command bridge, so nothing else is ever loaded inside
// the app; web links the user clicks go to the user's browser instead.

#include <string_view>

namespace vesk {

enum class navigation_verdict {
    allow,         // a UI document, a blob the page made, the host's own about:blank
    open_external, // a clicked http(s) or mailto: link: hand to the desktop's default handler
    deny,
};

// What the engine tells about how a navigation started.
struct navigation_origin {
    // The user clicked a link (not a script, a frame source or a redirect).
    bool clicked_by_user = false;
    // The host itself loads about:blank to unload the page while closing.
    bool host_closing = false;
};

navigation_verdict classify_navigation(std::string_view uri, const navigation_origin& origin);

// Whether an address belongs to the UI origin: "vesk://localhost" followed by
// the end, a path, a query or a fragment.
bool is_ui_address(std::string_view uri);

} // namespace vesk
