#pragma once
// The login autostart entry: a desktop entry in the user's autostart folder
// that starts this executable hidden.

#include "result.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// $XDG_CONFIG_HOME/autostart/com.tarnel.vesk.desktop; nothing when the
// config folder is unknown or relative.
std::optional<std::string> autostart_file_path(std::string_view user_config_dir);

// One argument of a desktop entry's Exec key, quoted and escaped so that a
// launcher passes it on unchanged whatever characters it holds.
std::string desktop_exec_argument(std::string_view argument);

// The entry's text: `executable` started with --background.
std::string autostart_entry(std::string_view executable);

// Writes the file (replacing it whole) or removes it.
noresult write_autostart_file(const std::string& path, std::string_view text);
noresult remove_autostart_file(const std::string& path);

} // namespace vesk
