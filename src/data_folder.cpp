#include "data_folder.hpp"

#include "app_identity.hpp"

namespace vesk {

std::optional<std::string> path_in_user_folder(std::string_view user_folder,
                                               std::string_view relative) {
    // A relative base would put the file wherever the process was started.
    if (user_folder.empty() || user_folder.front() != '/')
        return std::nullopt;
    std::string path{user_folder};
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path != "/")
        path += '/';
    path += relative;
    return path;
}

std::optional<std::string> data_folder_path(std::string_view user_data_dir) {
    return path_in_user_folder(user_data_dir, identity::identifier);
}

} // namespace vesk
