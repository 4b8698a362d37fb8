#include "navigation_policy.hpp"

#include "app_identity.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace vesk {
namespace {

std::string lower_prefix(std::string_view uri, std::size_t n) {
    std::string out{uri.substr(0, std::min(n, uri.size()))};
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool has_prefix_ci(std::string_view uri, std::string_view prefix) {
    return lower_prefix(uri, prefix.size()) == prefix;
}

} // namespace

// A look-alike host such as "vesk://localhost.evil" does not count.
bool is_ui_address(std::string_view uri) {
    const std::string_view origin = identity::ui_origin;
    if (!has_prefix_ci(uri, origin))
        return false;
    if (uri.size() == origin.size())
        return true;
    const char next = uri[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

navigation_verdict classify_navigation(std::string_view uri, const navigation_origin& origin) {
    if (is_ui_address(uri))
        return navigation_verdict::allow;
    // about:srcdoc would put the page's own origin in a frame (or blank the
    // window when the top frame goes there); javascript: addresses run code
    // and can replace the document. The UI uses neither.
    if (has_prefix_ci(uri, "about:srcdoc") || has_prefix_ci(uri, "javascript:"))
        return navigation_verdict::deny;
    // Unloading the page is how the host makes the engine commit storage at
    // close; a page that blanked itself would just lose the UI. The engine
    // does not tell frames apart here, and the UI has no frames to blank.
    if (uri == "about:blank")
        return origin.host_closing ? navigation_verdict::allow : navigation_verdict::deny;
    // Downloads the page generates (the data export) are blob addresses of
    // the UI origin.
    if (has_prefix_ci(uri, "blob:") && is_ui_address(uri.substr(5)))
        return navigation_verdict::allow;
    if (has_prefix_ci(uri, "http://") || has_prefix_ci(uri, "https://") ||
        has_prefix_ci(uri, "mailto:")) {
        // A frame source, a redirect or a script must not start the browser.
        return origin.clicked_by_user ? navigation_verdict::open_external
                                      : navigation_verdict::deny;
    }
    return navigation_verdict::deny;
}

} // namespace vesk
