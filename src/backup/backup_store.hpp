#pragma once
// The backup folder: one JSON file per backup holding the user's stored
// documents, written atomically, listed newest first, pruned after each write.
// GTK-free; the platform layer only tells it where the folder is.

#include "backup_prune.hpp"
#include "result.hpp"
#include "snapshot_uploads.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::backup {

// The stored documents as their texts, exactly as stored. A document that is
// absent is left out of the backup; one whose text is not JSON of its kind
// (an object for the settings, a list for the others) is kept as text under
// "unreadable", so a backup never drops what the user had.
struct snapshot {
    std::optional<std::string> system_settings;
    std::optional<std::string> todo_list;
    std::optional<std::string> notes;
    std::optional<std::string> plans;
    // Deleted records and the deletions themselves: restored with the rest.
    std::optional<std::string> trash;
};

struct backup_info {
    std::string name;
    std::int64_t time_ms = 0;
    std::uint64_t size = 0;
    // Entries of each list, counted when the file was read; nothing when the
    // backup does not hold it.
    std::optional<std::size_t> cards, notes, plans;
};

struct created_backup {
    // False when the newest backup already holds exactly this snapshot.
    bool written = false;
    backup_info backup;
    std::vector<std::string> removed;
};

struct clock {
    std::function<std::int64_t()> now_ms;
    day_of_fn day_of;
};

// The system clock and the user's local calendar days.
clock system_clock();

class backup_store {
  public:
    backup_store(std::string folder, clock time, keep_policy policy = {});

    const std::string& folder() const { return m_folder; }

    result<created_backup> create(const snapshot& documents);
    std::vector<backup_info> list() const;
    // The whole text of one backup.
    result<std::string> read(std::string_view name) const;

    // Document texts on their way in, piece by piece.
    snapshot_uploads& uploads() { return m_uploads; }

  private:
    std::string path_of(std::string_view name) const;
    std::optional<backup_info> check(const std::string& name) const;
    std::vector<std::string> prune();

    struct known_backup {
        std::uint64_t hash;
        backup_info backup;
    };
    // The newest backup this run made or matched, and its snapshot's hash.
    std::optional<known_backup> m_last;

    std::string m_folder;
    clock m_clock;
    keep_policy m_policy;
    snapshot_uploads m_uploads;
};

// A cheap fingerprint of the texts, to tell an unchanged snapshot.
std::uint64_t snapshot_hash(const snapshot& documents);

// The text of a backup file for these documents, written at `written_ms`.
std::string compose_backup(const snapshot& documents,
                           std::optional<std::int64_t> written_ms = std::nullopt);

// Writes `content` to `path` so that a crash leaves either the old file or
// the new one, never a part: a temporary file in the same folder, flushed to
// disk, renamed over the target, and the folder flushed.
noresult write_file_atomically(const std::string& path, std::string_view content);

} // namespace vesk::backup
