#pragma once
// The one sync target the host moves files for, as sync_target_set gives it.

#include "result.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace vesk::sync {

struct folder_target {
    // Absolute; whether it is an existing directory is checked off the main loop.
    std::string path;
    bool operator==(const folder_target&) const = default;
};

struct webdav_target {
    // http(s), scheme in lower case, ending in '/': the collection the files go in.
    std::string url;
    std::string user;
    bool operator==(const webdav_target&) const = default;
};

using target = std::variant<std::monostate, folder_target, webdav_target>;

// {kind: "folder", path} | {kind: "webdav", url, user} | {kind: "none"}.
// Refuses ("format: ...") a relative path, an address
// that is not http(s) with a host, one carrying credentials, a query or a
// fragment, and a user name that basic authentication cannot carry.
result<target> parse_target(const nlohmann::json& args);

// A WebDAV address as parse_target accepts it, normalised; nothing otherwise.
std::optional<std::string> normalise_webdav_url(std::string_view url);
// A user name basic authentication can carry: 1 to 256 bytes, no ':' and no
// control character.
bool is_valid_user(std::string_view user);

} // namespace vesk::sync
