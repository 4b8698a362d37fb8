#include "backup_commands.hpp"

namespace vesk::backup {
namespace {

using bridge::command_answer;

constexpr std::size_t max_upload_id = 64;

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
        out = uploads.take(id->get_ref<const std::string&>());
        return out.has_value();
    }
    if (!it->is_string())
        return false;
    if (!it->get_ref<const std::string&>().empty())
        out = it->get<std::string>();
    return true;
}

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

command_answer create_command(backup_store& store, const nlohmann::json& args) {
    const auto documents = args.find("documents");
    if (documents == args.end() || !documents->is_object())
        return command_answer::failure("backup_create: documents missing");
    snapshot snap;
    auto& uploads = store.uploads();
    const bool taken = take_text(*documents, "systemSettings", uploads, snap.system_settings) &&
                       take_text(*documents, "todoList", uploads, snap.todo_list) &&
                       take_text(*documents, "notes", uploads, snap.notes) &&
                       take_text(*documents, "plans", uploads, snap.plans);
    // Whatever this backup left pending belongs to no backup any more.
    uploads.clear();
    if (!taken)
        return command_answer::failure("backup_create: a document is not a text");
    if (!snap.system_settings && !snap.todo_list && !snap.notes && !snap.plans)
        return command_answer::failure("backup_create: nothing to back up");

    const auto result = store.create(snap);
    if (!result.error.empty())
        return command_answer::failure("backup_create: " + result.error);
    return command_answer::result({{"written", result.written},
                                   {"backup", to_json(result.backup)},
                                   {"removed", result.removed}});
}

command_answer upload_command(backup_store& store, const nlohmann::json& args) {
    const auto id = args.find("upload");
    const auto text = args.find("text");
    if (id == args.end() || !id->is_string() || id->get_ref<const std::string&>().empty() ||
        id->get_ref<const std::string&>().size() > max_upload_id || text == args.end() ||
        !text->is_string())
        return command_answer::failure("backup_upload: upload and text expected");
    if (!store.uploads().append(id->get_ref<const std::string&>(),
                                text->get_ref<const std::string&>()))
        return command_answer::failure("backup_upload: too much pending");
    return command_answer::result(nullptr);
}

command_answer list_command(const backup_store& store) {
    auto backups = nlohmann::json::array();
    for (const auto& info : store.list())
        backups.push_back(to_json(info));
    return command_answer::result(std::move(backups));
}

command_answer read_command(const backup_store& store, const nlohmann::json& args) {
    const auto name = args.find("name");
    if (name == args.end() || !name->is_string())
        return command_answer::failure("backup_read: name missing");
    auto result = store.read(name->get<std::string>());
    if (!result.error.empty())
        return command_answer::failure("backup_read: " + result.error);
    return command_answer::result({{"name", *name}, {"text", std::move(result.text)}});
}

} // namespace vesk::backup
