#pragma once
// The bridge commands of sync. Each checks its arguments on the main loop and
// returns the work for the sync worker (file and network work never runs on
// the main loop); a failure is "<code>: <detail>" (sync_errors.hpp).

#include "documents/disk_worker.hpp"
#include "sync_service.hpp"

#include <nlohmann/json.hpp>

namespace vesk::sync {

// Texts up to this size travel inside sync_read's answer; longer ones in pieces.
inline constexpr std::size_t read_inline_bytes = 256u << 10;

// sync_target_set {kind: "folder", path} | {kind: "webdav", url, user} | {kind: "none"} → {}
result<documents::disk_task> target_set_command(sync_service& sync, const nlohmann::json& args);
// sync_password_set {url, user, password} → {where: "keyring" | "session"}
result<documents::disk_task> password_set_command(sync_service& sync, const nlohmann::json& args);
// sync_password_state {url, user} → {known, where, keyringAvailable}
result<documents::disk_task> password_state_command(sync_service& sync, const nlohmann::json& args);
// sync_password_forget {url, user} → {}
result<documents::disk_task> password_forget_command(sync_service& sync,
                                                     const nlohmann::json& args);
// sync_list {dir} → {entries: [{name, dir, size, etag}]}
result<documents::disk_task> list_command(sync_service& sync, const nlohmann::json& args);
// sync_read {name} → {text, etag} | {download, bytes, etag}
result<documents::disk_task> read_command(sync_service& sync, const nlohmann::json& args);
// sync_upload {upload, text} → null (runs at once: memory only)
result<nlohmann::json> upload_command(sync_service& sync, const nlohmann::json& args);
// sync_write {name, text | upload, ifMatch?, create?} → {etag}
result<documents::disk_task> write_command(sync_service& sync, const nlohmann::json& args);
// sync_delete {name, ifMatch?} → {}
result<documents::disk_task> delete_command(sync_service& sync, const nlohmann::json& args);

} // namespace vesk::sync
