#pragma once
// The bridge commands of the backup folder: arguments from the page in,
// answers out. The page sends the stored texts; the host owns the files.

#include "backup_store.hpp"
#include "bridge/command_dispatch.hpp"

#include <nlohmann/json.hpp>

namespace vesk::backup {

// backup_create {documents: {systemSettings, todoList, notes, plans:
//                 text | {upload: id} | null}} → {written, backup, removed}
bridge::command_answer create_command(backup_store& store, const nlohmann::json& args);
// backup_upload {upload: id, text} → null: appends a piece of a document text
bridge::command_answer upload_command(backup_store& store, const nlohmann::json& args);
// backup_list {} → [backup, …], newest first
bridge::command_answer list_command(const backup_store& store);
// backup_read {name} → {name, text}
bridge::command_answer read_command(const backup_store& store, const nlohmann::json& args);

nlohmann::json to_json(const backup_info& info);

} // namespace vesk::backup
