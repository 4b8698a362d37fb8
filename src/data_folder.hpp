#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// `relative` inside one of the user's base folders (data, config), given as
// an absolute path; nothing when the base is unknown (empty) or relative.
std::optional<std::string> path_in_user_folder(std::string_view user_folder,
                                               std::string_view relative);

// The per-user folder that holds the whole web view profile: the user's data
// folder joined with the application identifier. Nothing when the user's
// data folder is unknown; the web engine then picks its own place.
std::optional<std::string> data_folder_path(std::string_view user_data_dir);

} // namespace vesk
