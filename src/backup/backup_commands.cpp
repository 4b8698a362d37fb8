/*
 * Turns the page's JSON arguments into calls on the backup store, and the store's results into
 * JSON answers. Arguments are checked and uploads consumed during the command call itself, while
 * folder access goes into the disk_task that create, list and read return, so a bad argument fails
 * before a task exists. The tasks hold the store by reference and the document folder or downloads
 * by pointer, so those must outlive them. Uploaded pieces gather in the store's uploads until a
 * create command takes them.
 */
#include "backup_commands.hpp"

#include "documents/document_commands.hpp"

#include <cerrno>
#include <memory>

namespace vesk::backup {
namespace {

using json_result = result<nlohmann::json>;

// A document text, given whole or as an upload assembled before; nothing for
// an absent document (empty text is how storage says absent too); false for
// anything else, or an upload that is not there.
bool take_text(const nlohmann::json& documents, const char* key, snapshot_uploads& uploads,
               std::optional<std::string>& out) {
    const auto it = documents.find(key);
    if (it == documents.end() || it->is_null())
        return true;
    if (it->is_object()) {
        const auto id = it->find("upload");
        if (id == it->end() || !id->is_string())
            return false;
        // When take yields nothing, the false fails the whole command instead of writing a backup
        // that silently lacks this document.
        out = uploads.take(id->get_ref<const std::string&>());
        return out.has_value();
    }
    if (!it->is_string())
        return false;
    // Empty text leaves `out` unset but still succeeds, so "" and null both mean an absent
    // document.
    if (!it->get_ref<const std::string&>().empty())
        out = it->get<std::string>();
    return true;
}

// Null says that no count is known, which the page can tell from 0, the count of an empty list.
nlohmann::json optional_count(const std::optional<std::size_t>& count) {
    return count ? nlohmann::json(*count) : nlohmann::json(nullptr);
}

} // namespace

nlohmann::json to_json(const backup_info& info) {
    return {{"name", info.name},
            {"time", info.time_ms},
            {"size", info.size},
            {"cards", optional_count(info.cards)},
            {"notes", optional_count(info.notes)},
            {"plans", optional_count(info.plans)}};
}

namespace {

json_result create_from(backup_store& store, const snapshot& snap) {
    // When the newest backup already holds these documents, the store writes no file: "written" is
    // then false and "backup" describes the existing one.
    const auto created = store.create(snap);
    if (!created.ok())
        return make_error("backup_create: " + created.error().message, created.error().code);
    return nlohmann::json{{"written", created.value().written},
                          {"backup", to_json(created.value().backup)},
                          {"removed", created.value().removed}};
}

} // namespace

result<documents::disk_task> create_command(backup_store& store,
                                            const documents::document_folder* own,
                                            const nlohmann::json& args) {
    const auto documents = args.find("documents");
    if (documents == args.end()) {
        if (!own)
            return make_error("backup_create: documents missing");
        return documents::disk_task{
            "", [&store, own]() -> json_result {
                auto snap = documents::read_snapshot(*own);
                if (!snap.ok())
                    return make_error("backup_create: " + snap.error().message, snap.error().code);
                // Trash is not asked about: a folder holding nothing but trash has nothing worth a
                // backup and gets the same answer as an empty one.
                if (!snap.value().system_settings && !snap.value().todo_list &&
                    !snap.value().notes && !snap.value().plans)
                    return make_error("backup_create: nothing to back up", ENODATA);
                return create_from(store, snap.value());
            }};
    }
    if (!documents->is_object())
        return make_error("backup_create: documents missing");
    // Shared, so that copying the task's closure copies a pointer and not up to five document
    // texts.
    auto snap = std::make_shared<snapshot>();
    auto& uploads = store.uploads();
    // The chain stops at the first document that fails, so uploads named by later keys stay
    // untaken until the clear below drops them.
    const bool taken = take_text(*documents, "systemSettings", uploads, snap->system_settings) &&
                       take_text(*documents, "todoList", uploads, snap->todo_list) &&
                       take_text(*documents, "notes", uploads, snap->notes) &&
                       take_text(*documents, "plans", uploads, snap->plans) &&
                       take_text(*documents, "trash", uploads, snap->trash);
    // Whatever this backup left pending belongs to no backup any more.
    uploads.clear();
    // Tested only after the clear, so a refused backup also empties the pending uploads and the
    // page has to send them again.
    if (!taken)
        return make_error("backup_create: a document is not a text");
    if (!snap->system_settings && !snap->todo_list && !snap->notes && !snap->plans)
        return make_error("backup_create: nothing to back up");
    return documents::disk_task{"", [&store, snap] { return create_from(store, *snap); }};
}

json_result upload_command(backup_store& store, const nlohmann::json& args) {
    // The piece is appended during this call, not in a disk task, so it is in place before a later
    // create_command looks for it.
    if (auto appended = append_piece(store.uploads(), args, "backup_upload", "too much pending");
        !appended.ok())
        return appended.error();
    return nlohmann::json(nullptr);
}

result<documents::disk_task> list_command(const backup_store& store) {
    return documents::disk_task{"", [&store]() -> json_result {
                                    auto backups = nlohmann::json::array();
                                    // Listing reads and scans the files themselves, which is why
                                    // it runs inside the task.
                                    for (const auto& info : store.list())
                                        backups.push_back(to_json(info));
                                    return backups;
                                }};
}

result<documents::disk_task> read_command(const backup_store& store, const nlohmann::json& args,
                                          documents::text_downloads* downloads) {
    const auto name = args.find("name");
    if (name == args.end() || !name->is_string())
        return make_error("backup_read: name missing");
    // The name is copied into the closure because `args` may be gone when the task runs. Its form
    // is not checked here: store.read refuses a name that is no backup name.
    return documents::disk_task{
        "", [&store, downloads, name = name->get<std::string>()]() -> json_result {
            auto text = store.read(name);
            if (!text.ok())
                return make_error("backup_read: " + text.error().message, text.error().code);
            // Taken before the text is moved out below, after which its size would be lost.
            const std::size_t bytes = text.value().size();
            // A long text would hold the main loop while it becomes one answer.
            if (downloads && bytes > documents::download_piece_bytes)
                return nlohmann::json{{"name", name},
                                      {"download", downloads->add(std::move(text).value())},
                                      {"bytes", bytes}};
            // A text of exactly download_piece_bytes still comes whole, as the test above is a
            // strict one.
            return nlohmann::json{{"name", name}, {"text", std::move(text).value()}};
        }};
}

} // namespace vesk::backup
