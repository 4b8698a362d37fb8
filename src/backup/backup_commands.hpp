#pragma once
// The bridge commands of the backup folder: arguments from the page in,
// answers out. The page sends the stored texts; the host owns the files.
// Failures carry the text the page's promise rejects with.

#include "backup_store.hpp"
#include "result.hpp"

#include <nlohmann/json.hpp>

namespace vesk::backup {

// backup_create {documents: {systemSettings, todoList, notes, plans:
//                 text | {upload: id} | null}} → {written, backup, removed}
result<nlohmann::json> create_command(backup_store& store, const nlohmann::json& args);
// backup_upload {upload: id, text} → null: appends a piece of a document text
result<nlohmann::json> upload_command(backup_store& store, const nlohmann::json& args);
// backup_list {} → [backup, …], newest first
result<nlohmann::json> list_command(const backup_store& store);
// backup_read {name} → {name, text}
result<nlohmann::json> read_command(const backup_store& store, const nlohmann::json& args);

nlohmann::json to_json(const backup_info& info);

} // namespace vesk::backup
