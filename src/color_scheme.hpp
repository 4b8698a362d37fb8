#pragma once
// Whether the window should be dark: the desktop's colour-scheme preference
// (the settings portal's org.freedesktop.appearance color-scheme) where it
// states one, else what the GTK theme asks for.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk {

enum class color_scheme { no_preference, prefer_dark, prefer_light };

// The portal's number: 0 no preference, 1 prefer dark, 2 prefer light;
// anything else (a newer value) counts as no preference.
color_scheme color_scheme_from_portal(std::uint32_t value);

// GTK's own dark signals: the prefer-dark setting, or a theme named
// "<name>-dark" or "<name>:dark" (the GTK_THEME form).
bool gtk_prefers_dark(bool prefer_dark_setting, std::string_view theme_name);

// `portal` is empty when no portal answered.
bool window_is_dark(std::optional<color_scheme> portal, bool gtk_dark);

} // namespace vesk
