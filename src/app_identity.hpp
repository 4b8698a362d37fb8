#pragma once
// Fixed identity and window configuration, compiled in: the program reads no
// configuration file or environment variable of its own; its few options are
// in command_line.hpp.

#include <string_view>

namespace vesk::identity {

inline constexpr std::string_view product_name = "Vesk备忘录";
inline constexpr std::string_view short_name = "veskapp";
inline constexpr std::string_view version = "1.0.0";
inline constexpr std::string_view identifier = "com.tarnel.vesk";

// The one origin of every UI document. Web storage is keyed by it, so it
// must never change between releases.
inline constexpr std::string_view ui_scheme = "vesk";
inline constexpr std::string_view ui_origin = "vesk://localhost";
inline constexpr std::string_view ui_start_address = "vesk://localhost/";

struct window_config {
    std::string_view label;
    std::string_view title;
    int width; // client area, logical pixels
    int height;
    bool resizable;
    bool decorated;
};

inline constexpr window_config main_window{"main", product_name, 1600, 900, true, true};

} // namespace vesk::identity
