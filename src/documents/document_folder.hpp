#pragma once
// The documents folder: one file per stored document, `<name>.json`, holding
// exactly the text the page wrote. Every call touches the disk, so the app
// runs them on its disk worker, never on the main loop. GTK-free.

#include "atomic_file.hpp"
#include "backup/snapshot_uploads.hpp"
#include "result.hpp"
#include "text_downloads.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::documents {

// Why a write was refused, as the page is told.
enum class refusal { no_space, read_only, too_large, io };

// The reason an errno stands for (EFBIG: the document is too large).
refusal refusal_of(int code);
std::string_view refusal_name(refusal reason);

class document_folder {
  public:
    // Far above any real planner; only a runaway page reaches it.
    static constexpr std::size_t max_document_bytes = 256u << 20;

    explicit document_folder(std::string folder, file_calls calls = system_file_calls());

    const std::string& folder() const { return m_folder; }

    // Replaces the document's file whole; the bytes written. Names must be
    // checked by the caller (is_document_name).
    result<std::size_t> write(std::string_view name, std::string_view text);
    // The document's text; nothing when it has no file.
    result<std::optional<std::string>> read(std::string_view name) const;
    bool exists(std::string_view name) const;

    // Copies the document's file aside under a name with the UTC time, before
    // the page overwrites a text it could not read; the copy's file name, or
    // nothing when there is no file.
    result<std::optional<std::string>> keep_aside(std::string_view name, std::int64_t now_ms);

    // Whether the web view's old store has been moved in (a marker file).
    bool moved_in() const;
    noresult mark_moved_in();

    // Bytes of every file in the folder.
    std::uint64_t total_bytes() const;

    // Large texts on their way in, piece by piece (main loop only).
    backup::snapshot_uploads& uploads() { return m_uploads; }
    // Large texts on their way out, piece by piece (any thread).
    text_downloads& downloads() { return m_downloads; }

  private:
    std::string path_of(std::string_view name) const;
    noresult ensure_folder();

    std::string m_folder;
    file_calls m_calls;
    backup::snapshot_uploads m_uploads;
    text_downloads m_downloads;
    bool m_cleaned = false;
};

// "notes.unreadable-2026-12-14T09-33-12-123Z.json"
std::string kept_aside_name(std::string_view name, std::int64_t unix_ms);

struct storage_figures {
    std::uint64_t data_bytes = 0;
    std::uint64_t backup_bytes = 0;
    std::uint64_t free_bytes = 0;
    std::uint64_t total_bytes = 0;
};

// Sizes of the two folders and the space of the file system holding `data_folder`.
result<storage_figures> measure_storage(const std::string& data_folder,
                                        const std::string& documents_folder,
                                        const std::string& backups_folder);

} // namespace vesk::documents
