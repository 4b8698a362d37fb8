#pragma once
// The bridge commands of the documents folder. Each checks its arguments on
// the main loop and returns the disk work for the worker (disk_worker.hpp);
// a failure is the text the page's promise rejects with.

#include "backup/backup_store.hpp"
#include "disk_worker.hpp"
#include "document_folder.hpp"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>

namespace vesk::documents {

using clock_fn = std::function<std::int64_t()>;

// The answer of documents_load holds texts up to this size together; a text
// that would pass it is handed out in pieces of at most this size instead:
// each answer crosses the main loop in one step, and a short step keeps the
// window responsive.
inline constexpr std::size_t download_piece_bytes = 256u << 10;

// documents_load {} → {movedIn, documents: {<name>: text | {download, bytes} | null}}
result<disk_task> load_command(document_folder& folder);
// document_download {download} → {text, last}: the next piece of a large text
// documents_load handed out (runs at once: memory only)
result<nlohmann::json> download_command(document_folder& folder, const nlohmann::json& args);
// documents_move_in {documents: {<name>: text | {upload} | null}} → {movedIn, backup}
result<disk_task> move_in_command(document_folder& folder, backup::backup_store* backups,
                                  const nlohmann::json& args);
// document_upload {upload, text} → null (runs at once: memory only)
result<nlohmann::json> upload_command(document_folder& folder, const nlohmann::json& args);
// document_write {name, text | upload} → {ok: true, bytes} | {ok: false, reason, message}
result<disk_task> write_command(document_folder& folder, const nlohmann::json& args);
// document_keep_aside {name} → {kept: file name | null}
result<disk_task> keep_aside_command(document_folder& folder, const nlohmann::json& args,
                                     clock_fn now_ms);
// storage_info {} → {dataBytes, backupBytes, freeBytes, totalBytes}
result<disk_task> storage_info_command(const document_folder& folder,
                                       const backup::backup_store* backups);

// The four documents a backup holds, read from the folder.
result<backup::snapshot> read_snapshot(const document_folder& folder);

} // namespace vesk::documents
