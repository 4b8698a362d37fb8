#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// The per-user folder that holds the whole web view profile: the user's data
// folder joined with the application identifier. Nothing when the user's
// data folder is unknown; the web engine then picks its own place.
std::optional<std::string> data_folder_path(std::string_view user_data_dir);

} // namespace vesk
