/*
 * Turns the page's requests into answers or into disk_task objects. Arguments are checked in the
 * call itself, while file work sits in a lambda that the worker runs later. Between commands the
 * folder object holds texts in transit: upload_command gathers pieces that write_command and
 * move_in_command claim by id, and load_command parks large texts that download_command hands out.
 * Tasks that capture the folder by reference need it to outlive the worker's queue.
 */
#include "document_commands.hpp"

#include "document_names.hpp"

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>

namespace vesk::documents {
namespace {

using nlohmann::json;

// A document name argument from the table; nothing for any other value.
std::optional<std::string> name_argument(const json& args) {
    // The name later becomes part of a file path in document_folder::path_of, so nothing outside
    // the table may pass.
    const auto name = args.find("name");
    if (name == args.end() || !name->is_string() ||
        !is_document_name(name->get_ref<const std::string&>()))
        return std::nullopt;
    return name->get<std::string>();
}

// A text given whole or as an upload assembled before: the text, nothing
// for null, an error for anything else.
result<std::optional<std::string>> text_value(const json& value, backup::snapshot_uploads& uploads,
                                              const std::string& what) {
    if (value.is_null())
        return std::optional<std::string>();
    if (value.is_string())
        return std::optional<std::string>(value.get<std::string>());
    if (value.is_object()) {
        const auto id = value.find("upload");
        if (id != value.end() && id->is_string()) {
            // An id that yields no text is an error rather than an absent document; otherwise a
            // lost upload would look like null.
            if (auto text = uploads.take(id->get_ref<const std::string&>()))
                return std::optional<std::string>(std::move(*text));
            return make_error(what + ": upload " + id->get<std::string>() + " is not there");
        }
    }
    return make_error(what + ": a text or {upload} expected");
}

// A refused write is still a successful task result, so the page gets an answer with ok false and
// a reason it can act on. ENOSPC, for example, becomes "no_space".
json write_answer(const result<std::size_t>& written) {
    if (written.ok())
        return {{"ok", true}, {"bytes", written.value()}};
    return {{"ok", false},
            {"reason", refusal_name(refusal_of(written.error().code))},
            {"message", written.error().message}};
}

} // namespace

// Fails as a whole when one document cannot be read, so a snapshot never silently lacks a text
// that exists on disk.
result<backup::snapshot> read_snapshot(const document_folder& folder) {
    backup::snapshot snap;
    const std::pair<const char*, std::optional<std::string>*> parts[] = {
        {"systemSettings", &snap.system_settings},
        {"todoList", &snap.todo_list},
        {"notes", &snap.notes},
        {"plans", &snap.plans},
        {"trash", &snap.trash},
    };
    for (const auto& [name, text] : parts) {
        auto read = folder.read(name);
        if (!read.ok())
            return read.error();
        // A missing file and an empty one both leave the field unset, the same meaning
        // move_in_command gives to empty text.
        if (read.value() && !read.value()->empty())
            *text = std::move(*read.value());
    }
    return snap;
}

result<disk_task> load_command(document_folder& folder) {
    // The empty key keeps the load from being replaced by another task, so it runs in its turn,
    // after the writes posted before it.
    return disk_task{
        "", [&folder]() -> task_result {
            // A page loading anew will not take what an earlier one left.
            folder.downloads().clear();
            json documents = json::object();
            // The answer itself stays within one piece's size.
            std::size_t answer_bytes = 0;
            for (const auto name : document_names) {
                // One unreadable document fails the whole load; a missing one is no error and
                // becomes null below.
                auto text = folder.read(name);
                if (!text.ok())
                    return make_error("documents_load: " + text.error().message, text.error().code);
                json& entry = documents[std::string(name)];
                if (!text.value()) {
                    entry = nullptr;
                } else if (const std::size_t bytes = text.value()->size();
                           answer_bytes + bytes > download_piece_bytes) {
                    // Only texts placed in the answer count towards the limit. With texts of 200,
                    // 100 and 50 KiB, the first goes in, the second would make 300 and becomes a
                    // download, and the third still fits at 250. The size was taken before the
                    // move empties the text.
                    entry = json{{"download", folder.downloads().add(std::move(*text.value()))},
                                 {"bytes", bytes}};
                } else {
                    answer_bytes += text.value()->size();
                    entry = std::move(*text.value());
                }
            }
            return json{{"movedIn", folder.moved_in()}, {"documents", std::move(documents)}};
        }};
}

result<json> download_command(document_folder& folder, const json& args) {
    const auto id = args.find("download");
    if (id == args.end() || !id->is_string())
        return make_error("document_download: download expected");
    // Each call hands out the following piece, so the page repeats the request with the same id
    // until last is true.
    auto piece = folder.downloads().next(id->get_ref<const std::string&>(), download_piece_bytes);
    if (!piece.ok())
        return make_error("document_download: " + piece.error().message);
    return json{{"text", std::move(piece.value().text)}, {"last", piece.value().last}};
}

result<disk_task> move_in_command(document_folder& folder, backup::backup_store* backups,
                                  const json& args) {
    const auto given = args.find("documents");
    if (given == args.end() || !given->is_object())
        return make_error("documents_move_in: documents missing");
    // The task is stored in a std::function, which must be copyable; sharing the map keeps such
    // copies from duplicating the texts.
    auto texts = std::make_shared<std::map<std::string, std::string>>();
    for (const auto& [name, value] : given->items()) {
        if (!is_document_name(name))
            return make_error("documents_move_in: unknown document " + name);
        // Uploads are claimed here, during the check, so the task works on plain texts and never
        // touches folder.uploads().
        auto text = text_value(value, folder.uploads(), "documents_move_in");
        if (!text.ok())
            return text.error();
        // Empty text is how the old store says absent.
        if (text.value() && !text.value()->empty())
            (*texts)[name] = std::move(*text.value());
    }
    return disk_task{
        "", [&folder, backups, texts]() -> task_result {
            // Asked when the task runs rather than when the command arrives, because a move-in
            // queued earlier may have finished by then. A repeated request thus changes nothing
            // and reports no backup.
            if (folder.moved_in())
                return json{{"movedIn", true}, {"backup", nullptr}};
            const auto text_of = [&](const char* name) {
                const auto it = texts->find(name);
                return it == texts->end() ? std::optional<std::string>()
                                          : std::optional<std::string>(it->second);
            };
            // The values are matched by position, so their order must follow the fields of the
            // snapshot.
            backup::snapshot snap{text_of("systemSettings"), text_of("todoList"), text_of("notes"),
                                  text_of("plans"), text_of("trash")};
            json backup = nullptr;
            // What the old store held is backed up before anything moves.
            if (backups && (snap.system_settings || snap.todo_list || snap.notes || snap.plans)) {
                const auto made = backups->create(snap);
                if (!made.ok())
                    return make_error("documents_move_in: " + made.error().message,
                                      made.error().code);
                backup = made.value().backup.name;
            }
            // A failure part way leaves the marker unset. The next attempt skips the files already
            // written and carries on with the others.
            for (const auto& [name, text] : *texts) {
                // A file already there is newer than the old store.
                if (folder.exists(name))
                    continue;
                if (auto written = folder.write(name, text); !written.ok())
                    return make_error("documents_move_in: " + written.error().message,
                                      written.error().code);
            }
            // The marker comes last, once every text is in place. Set earlier, it would make a
            // retry after a failed write return at once and leave the remaining texts behind.
            if (auto marked = folder.mark_moved_in(); !marked.ok())
                return make_error("documents_move_in: " + marked.error().message,
                                  marked.error().code);
            return json{{"movedIn", true}, {"backup", std::move(backup)}};
        }};
}

result<json> upload_command(document_folder& folder, const json& args) {
    // Pieces gather in memory under their upload id until a write or a move-in names that id;
    // nothing reaches the disk here.
    if (auto appended = backup::append_piece(folder.uploads(), args, "document_upload",
                                             "the text is larger than 256 MiB");
        !appended.ok())
        return appended.error();
    return json(nullptr);
}

result<disk_task> write_command(document_folder& folder, const json& args) {
    const auto name = name_argument(args);
    if (!name)
        return make_error("document_write: unknown document name");
    std::shared_ptr<std::string> text;
    if (const auto whole = args.find("text"); whole != args.end() && whole->is_string()) {
        text = std::make_shared<std::string>(whole->get<std::string>());
    } else if (const auto id = args.find("upload"); id != args.end() && id->is_string()) {
        // An upload that failed is answered like a refused write, with ok false and "too_large"
        // from EFBIG, instead of rejecting the promise as an unknown id does.
        if (folder.uploads().failed(id->get_ref<const std::string&>())) {
            folder.uploads().take(id->get_ref<const std::string&>());
            return disk_task{"document:" + *name, [] {
                                 return task_result(write_answer(
                                     make_error("the document is larger than 256 MiB", EFBIG)));
                             }};
        }
        // text_value gives an empty optional only for null, and this value is an object, so the
        // dereference below has a text.
        auto taken = text_value(json{{"upload", *id}}, folder.uploads(), "document_write");
        if (!taken.ok())
            return taken.error();
        text = std::make_shared<std::string>(std::move(*taken.value()));
    } else {
        return make_error("document_write: text or upload expected");
    }
    // The key names the document, so a newer write replaces one of the same document that is still
    // waiting, while writes of other documents keep their own places.
    return disk_task{"document:" + *name, [&folder, name = *name, text]() -> task_result {
                         return write_answer(folder.write(name, *text));
                     }};
}

result<disk_task> keep_aside_command(document_folder& folder, const json& args, clock_fn now_ms) {
    const auto name = name_argument(args);
    if (!name)
        return make_error("document_keep_aside: unknown document name");
    // The key is empty because each request is to make its own copy; with a shared key, two
    // waiting requests would merge into one.
    return disk_task{"", [&folder, name = *name, now_ms = std::move(now_ms)]() -> task_result {
                         // The clock is read on the worker when the copy is made, so now_ms must
                         // be callable from that thread.
                         auto kept = folder.keep_aside(name, now_ms());
                         if (!kept.ok())
                             return make_error("document_keep_aside: " + kept.error().message,
                                               kept.error().code);
                         return json{{"kept", kept.value() ? json(*kept.value()) : json(nullptr)}};
                     }};
}

result<disk_task> storage_info_command(const document_folder& folder,
                                       const backup::backup_store* backups) {
    // The paths are copied out now, so the task holds no reference to the folder or the backup
    // store.
    const std::string documents = folder.folder();
    // The data folder is taken to be the parent: /a/documents gives /a. With a trailing slash
    // parent_path would return /a/documents itself.
    const std::string data = std::filesystem::path(documents).parent_path().string();
    const std::string backup_folder = backups ? backups->folder() : std::string();
    return disk_task{"", [documents, data, backup_folder]() -> task_result {
                         // Listing the folders and asking the file system can be slow, so the
                         // measuring is left to the worker.
                         const auto figures = measure_storage(data, documents, backup_folder);
                         if (!figures.ok())
                             return make_error("storage_info: " + figures.error().message,
                                               figures.error().code);
                         const auto& f = figures.value();
                         return json{{"dataBytes", f.data_bytes},
                                     {"backupBytes", f.backup_bytes},
                                     {"freeBytes", f.free_bytes},
                                     {"totalBytes", f.total_bytes}};
                     }};
}

} // namespace vesk::documents
