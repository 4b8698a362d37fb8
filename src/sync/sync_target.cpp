/*
 * Turns the page's JSON description of a sync target into a checked `target`, or into a format
 * error whose text says what was expected. parse_target picks a branch by `kind` and hands the
 * address and the user name to two validators, which keep no state and can also be called alone.
 * Nothing here touches the disk or the network, so a target that passes is well formed, not proven
 * to exist.
 */
#include "sync_target.hpp"

#include "sync_errors.hpp"

#include <cctype>
#include <optional>

namespace vesk::sync {
namespace {

bool has_control_or_space(std::string_view text) {
    for (const char c : text) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
        // would count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || byte == ' ')
            return true;
    }
    return false;
}

std::optional<std::string> string_member(const nlohmann::json& args, const char* name) {
    // find() gives end() for JSON that is no object, so such args end in the `kind` error of
    // parse_target.
    const auto found = args.find(name);
    if (found == args.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

error_info bad_target(std::string_view why) {
    return sync_error(failure::format, why);
}

} // namespace

std::optional<std::string> normalise_webdav_url(std::string_view url) {
    if (url.size() > 2048 || has_control_or_space(url))
        return std::nullopt;
    std::string scheme;
    const auto colon = url.find("://");
    if (colon == std::string_view::npos)
        return std::nullopt;
    for (const char c : url.substr(0, colon))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    const auto path_at = rest.find('/');
    const std::string_view authority = rest.substr(0, path_at);
    // Credentials belong in their own fields (and the keyring), not in an
    // address that is stored and shown.
    if (authority.empty() || authority.find('@') != std::string_view::npos ||
        authority.front() == ':')
        return std::nullopt;
    if (rest.find_first_of("?#") != std::string_view::npos)
        return std::nullopt;
    std::string normal = scheme + "://" + std::string(rest);
    if (path_at == std::string_view::npos || normal.back() != '/')
        normal += '/';
    return normal;
}

bool is_valid_user(std::string_view user) {
    if (user.empty() || user.size() > 256 || user.find(':') != std::string_view::npos)
        return false;
    // Spaces pass here, unlike in an address.
    for (const char c : user) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

result<target> parse_target(const nlohmann::json& args) {
    const auto kind = string_member(args, "kind");
    // A missing `kind` is an empty optional, which equals none of the three literals and so
    // reaches the last return.
    if (kind == "none")
        return target{};
    if (kind == "folder") {
        const auto path = string_member(args, "path");
        // JSON strings can hold a NUL, at which C file functions would end the path early.
        if (!path || path->empty() || path->front() != '/' || path->size() > 4096 ||
            path->find('\0') != std::string::npos)
            return bad_target("the folder must be an absolute path");
        return target{folder_target{*path}};
    }
    if (kind == "webdav") {
        const auto url = string_member(args, "url");
        const auto normal = url ? normalise_webdav_url(*url) : std::nullopt;
        if (!normal)
            return bad_target("the address must be http:// or https:// with a host, without a "
                              "user name, password, query or fragment");
        const auto user = string_member(args, "user");
        if (!user || !is_valid_user(*user))
            return bad_target("the user name must be 1 to 256 characters without ':'");
        return target{webdav_target{*normal, *user}};
    }
    return bad_target("kind must be \"folder\", \"webdav\" or \"none\"");
}

} // namespace vesk::sync
