/*
 * Decides by text alone which names may be used on a target and which entries are hidden; it never
 * touches a file system. Names are checked segment by segment against a short list of ASCII
 * characters, so a leading slash, a backslash, a space or a ".." segment is refused. Hiding is a
 * separate test on an entry's name, by its first character, its ending or a part inside it.
 */
#include "sync_names.hpp"

#include <array>
#include <cctype>
#include <string>

namespace vesk::sync {
namespace {

// Spelled out instead of std::isalnum, whose answer depends on the locale.
bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

bool is_valid_segment(std::string_view segment) {
    if (segment.empty() || segment.size() > 128 || !is_alnum(segment.front()))
        return false;
    for (const char c : segment) {
        if (!is_alnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    }
    // A letter or digit first already rules out "." and "..".
    return true;
}

bool is_valid_name(std::string_view name) {
    int segments = 0;
    while (true) {
        const auto slash = name.find('/');
        // Without a slash substr takes the whole rest. "a//b" and "a/" fail on their empty
        // segment, "a/b/c/d" on its fourth.
        if (!is_valid_segment(name.substr(0, slash)) || ++segments > max_name_segments)
            return false;
        if (slash == std::string_view::npos)
            return true;
        name.remove_prefix(slash + 1);
    }
}

bool is_valid_dir(std::string_view dir) {
    return dir.empty() || is_valid_name(dir);
}

bool is_ignored_entry(std::string_view given) {
    std::string name(given);
    // Lower case lets "X.TMP" match too, so the patterns below must be written in lower case.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Dot files cover .~lock.*#, .syncthing.*.tmp, .stfolder, .DS_Store,
    // Nextcloud's .~ and ._sync files and our own temporary files.
    if (name.empty() || name.front() == '.' || name.front() == '~')
        return true;
    constexpr std::array endings{".tmp",      ".temp", ".part", ".partial", ".crdownload",
                                 ".download", ".swp",  ".lock", "~"};
    for (const auto end : endings) {
        if (ends_with(name, end))
            return true;
    }
    // Searched anywhere, as these tools put the marker before the extension:
    // "notes.sync-conflict-1.json".
    constexpr std::array inside{".sync-conflict-", ".syncthing.", "(conflicted copy", "_conflict-",
                                ".conflict"};
    for (const auto part : inside) {
        if (name.find(part) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace vesk::sync
