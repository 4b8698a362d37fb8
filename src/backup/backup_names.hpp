#pragma once
// Names of backup files. A name carries the backup's time in UTC, so names
// sort by time and no index file is needed; every other name is refused, which
// keeps the page from naming any file outside the backup folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::backup {

// "backup-2026-12-14T09-33-12-123Z.json" for that instant (ms since 1970 UTC).
std::string backup_file_name(std::int64_t unix_ms);

// The instant a backup name stands for; nothing for any name this program
// would not have written itself (paths, other files, non-canonical spellings).
std::optional<std::int64_t> parse_backup_file_name(std::string_view name);

} // namespace vesk::backup
