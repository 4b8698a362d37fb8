#pragma once
// Which addresses a frame of the web view may open. Only documents of the UI
// origin can reach the command bridge, so nothing else is ever loaded inside
// the app; web links go to the user's browser instead.

#include <string_view>

namespace vesk {

enum class navigation_verdict {
    allow,         // a UI document, about:blank/srcdoc, or a blob/data the page made
    open_external, // http(s) and mailto: hand to the desktop's default handler
    deny,
};

navigation_verdict classify_navigation(std::string_view uri);

} // namespace vesk
