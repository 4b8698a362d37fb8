/*
 * Checks the steps that settle whether a window is dark: a portal number becomes a color_scheme, a
 * GTK setting and theme name become one flag, and window_is_dark combines the two. The GTK flag
 * counts only where the portal states no preference or gave no value.
 */
#include "color_scheme.hpp"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(ColorScheme, PortalValues) {
    EXPECT_EQ(color_scheme_from_portal(0), color_scheme::no_preference);
    EXPECT_EQ(color_scheme_from_portal(1), color_scheme::prefer_dark);
    EXPECT_EQ(color_scheme_from_portal(2), color_scheme::prefer_light);
    // A value a later portal may add is no preference, not an error.
    EXPECT_EQ(color_scheme_from_portal(7), color_scheme::no_preference);
}

// The setting or the theme name is enough alone. The name must end in -dark or :dark in lower
// case, so Arc-Dark and a bare dark stay light.
TEST(ColorScheme, GtkThemeSignals) {
    const struct {
        bool setting;
        const char* theme;
        bool dark;
    } cases[] = {
        {false, "Adwaita", false},     {true, "Adwaita", true},    {false, "Adwaita-dark", true},
        {false, "Adwaita:dark", true}, {false, "Darkness", false}, {false, "", false},
        {false, "dark", false},        {false, "Arc-Dark", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        EXPECT_EQ(gtk_prefers_dark(c.setting, c.theme), c.dark);
    }
}

TEST(ColorScheme, PortalDecidesWhereItStatesAPreference) {
    const struct {
        std::optional<color_scheme> portal;
        bool gtk_dark;
        bool dark;
    } cases[] = {
        {color_scheme::prefer_dark, false, true},
        {color_scheme::prefer_light, true, false},
        {color_scheme::no_preference, true, true},
        {color_scheme::no_preference, false, false},
        {std::nullopt, true, true},
        {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        // A missing portal value is traced as -1.
        SCOPED_TRACE(testing::Message() << "portal " << (c.portal ? int(*c.portal) : -1)
                                        << ", gtk dark " << c.gtk_dark);
        EXPECT_EQ(window_is_dark(c.portal, c.gtk_dark), c.dark);
    }
}

} // namespace
} // namespace vesk
