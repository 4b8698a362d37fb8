#pragma once
// Which names a sync target may hold: the page names its files, the host
// refuses anything else, and hides the leftovers of file-sync tools.

#include <string_view>

namespace vesk::sync {

// At most this many segments, each of at most 128 characters.
inline constexpr int max_name_segments = 3;

// One segment: a letter or digit, then letters, digits, '.', '_' or '-'
// (at most 128 in all); never "." or "..".
bool is_valid_segment(std::string_view segment);
// A relative name of 1 to 3 valid segments joined by '/'.
bool is_valid_name(std::string_view name);
// A directory to list: "" (the target's root) or a valid name.
bool is_valid_dir(std::string_view dir);

// Files that file-sync tools and editors leave while they work (partial
// downloads, temporary and lock files, conflict copies) and dot files: never
// listed, since their content is not (yet) what a device wrote.
bool is_ignored_entry(std::string_view name);

} // namespace vesk::sync
