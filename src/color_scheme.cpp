/*
 * Combines the portal's colour scheme with GTK's two signals into one dark-or-light answer, the
 * portal's stated preference winning over GTK.
 */
#include "color_scheme.hpp"

namespace vesk {

color_scheme color_scheme_from_portal(std::uint32_t value) {
    switch (value) {
    case 1:
        return color_scheme::prefer_dark;
    case 2:
        return color_scheme::prefer_light;
    default:
        return color_scheme::no_preference;
    }
}

bool gtk_prefers_dark(bool prefer_dark_setting, std::string_view theme_name) {
    if (prefer_dark_setting)
        return true;
    for (const std::string_view suffix : {"-dark", ":dark"}) {
        // The length test comes first because a theme name shorter than the suffix would make the
        // subtraction wrap around.
        if (theme_name.size() >= suffix.size() &&
            theme_name.substr(theme_name.size() - suffix.size()) == suffix)
            return true;
    }
    return false;
}

bool window_is_dark(std::optional<color_scheme> portal, bool gtk_dark) {
    // An empty portal equals neither value, so it falls through to gtk_dark just as no_preference
    // does.
    if (portal == color_scheme::prefer_dark)
        return true;
    if (portal == color_scheme::prefer_light)
        return false;
    return gtk_dark;
}

} // namespace vesk
