#include "data_folder.hpp"

#include "app_identity.hpp"

namespace vesk {

std::optional<std::string> data_folder_path(std::string_view user_data_dir) {
    // A relative base would put the profile wherever the process was started.
    if (user_data_dir.empty() || user_data_dir.front() != '/')
        return std::nullopt;
    std::string path{user_data_dir};
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path != "/")
        path += '/';
    path += identity::identifier;
    return path;
}

} // namespace vesk
