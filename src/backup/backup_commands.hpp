#pragma once
// The bridge commands of the backup folder: arguments from the page in,
// answers out. The page sends the stored texts; the host owns the files.
// Failures carry the text the page's promise rejects with.

#include "backup_store.hpp"
#include "documents/disk_worker.hpp"
#include "result.hpp"

#include <nlohmann/json.hpp>

namespace vesk {
namespace documents {
class document_folder;
class text_downloads;
} // namespace documents

namespace backup {

// backup_create {documents: {systemSettings, todoList, notes, plans:
//                 text | {upload: id} | null}} → {written, backup, removed};
// without `documents`, the host's own document files (`own`) are backed up.
result<documents::disk_task> create_command(backup_store& store,
                                            const documents::document_folder* own,
                                            const nlohmann::json& args);
// backup_upload {upload: id, text} → null: appends a piece of a document text
result<nlohmann::json> upload_command(backup_store& store, const nlohmann::json& args);
// backup_list {} → [backup, …], newest first
result<documents::disk_task> list_command(const backup_store& store);
// backup_read {name} → {name, text}, or for a text above one download piece
// {name, download, bytes}: the page takes it with document_download. Without
// `downloads` every text comes whole.
result<documents::disk_task> read_command(const backup_store& store, const nlohmann::json& args,
                                          documents::text_downloads* downloads);

nlohmann::json to_json(const backup_info& info);

} // namespace backup
} // namespace vesk
