#pragma once
// Reading a backup file as what it claims to be: a regular file of ours, of
// a sane size, whose JSON holds the documents. The folder is the user's and
// anything may be put there, so nothing in it is trusted: not a link, not a
// pipe that would block the reader, not a name's date, not a header's counts.

#include "result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::backup {

// No backup of the web view's storage comes near this; a larger file is refused
// before a byte of it is read.
inline constexpr std::uint64_t max_backup_size = 64ull * 1024 * 1024;

// The whole text of a regular file, opened without following a symbolic
// link and without blocking on a pipe or a device, and refused above `limit`.
result<std::string> read_regular_file(const std::string& path,
                                      std::uint64_t limit = max_backup_size);

// What a backup's text holds, counted in the documents themselves.
struct backup_contents {
    // The time its header says it was written, when it says one.
    std::optional<std::int64_t> written_ms;
    std::optional<std::size_t> cards, notes, plans;
};

// Checks a backup's whole text in one pass: a JSON object with the header
// "backup" and each present document of its kind. Fails for a torn file.
result<backup_contents> scan_backup(std::string_view text);

} // namespace vesk::backup
