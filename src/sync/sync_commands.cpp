/*
 * Turns the page's JSON arguments into checked work for the sync service. Apart from
 * upload_command, which acts at once, each command validates first and returns an error if
 * something is wrong; only then does it build a disk_task whose lambda owns the checked values.
 * Listing, reading, writing and deleting reach the transport through with_transport, while the
 * target and password commands call the service directly. Long texts take a side path:
 * write_command claims what upload_command gathered, and read_command parks a long answer in the
 * download store. Tasks capture the service by reference, so it must outlive them.
 */
#include "sync_commands.hpp"

#include "sync_errors.hpp"
#include "sync_names.hpp"

#include <memory>

namespace vesk::sync {
namespace {

using documents::disk_task;
using documents::task_result;
using nlohmann::json;

// A missing member and one of another type look the same to the caller: both give nothing. An
// empty text is still returned, so callers that need content check for it themselves.
std::optional<std::string> text_member(const json& args, const char* name) {
    const auto found = args.find(name);
    if (found == args.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// The command's name is only used to begin the error detail, so that a message tells which call
// was refused.
result<std::string> name_argument(const json& args, const char* command) {
    const auto name = text_member(args, "name");
    if (!name || !is_valid_name(*name))
        return sync_error(failure::bad_name,
                          std::string(command) + ": name is not a sync file name");
    return *name;
}

// {ifMatch?: text}; an error for any other value.
result<std::optional<std::string>> if_match_argument(const json& args, const char* command) {
    const auto found = args.find("ifMatch");
    // An explicit null counts as leaving ifMatch out, so the page can pass on an etag it does not
    // have.
    if (found == args.end() || found->is_null())
        return std::optional<std::string>();
    // An empty text is refused rather than read as "no condition", which would turn a conditional
    // write or delete into an unconditional one. The type test must come first, as get_ref<const
    // std::string&> throws on any other type.
    if (!found->is_string() || found->get_ref<const std::string&>().empty())
        return sync_error(failure::io, std::string(command) + ": ifMatch must be an etag");
    return std::optional<std::string>(found->get<std::string>());
}

// The server and user a password belongs to, normalised as a target's are.
// Nothing of the arguments is repeated in an error: they travel beside a password.
result<std::pair<std::string, std::string>> account_argument(const json& args,
                                                             const char* command) {
    const auto url = text_member(args, "url");
    // Both a url that is not a text and one that cannot be normalised leave `normal` empty and end
    // in the same error.
    const auto normal = url ? normalise_webdav_url(*url) : std::nullopt;
    const auto user = text_member(args, "user");
    if (!normal || !user || !is_valid_user(*user))
        return sync_error(failure::format,
                          std::string(command) + ": url must be http(s) and user a user name");
    // Passwords are kept under exactly this pair, so it has to equal the url and user of the
    // target for the transport to find them.
    return std::pair{*normal, *user};
}

json where_value(std::optional<password_place> where) {
    // No place becomes JSON null, not a missing member.
    if (!where)
        return nullptr;
    return *where == password_place::keyring ? "keyring" : "session";
}

// Runs `work` with the current transport.
template <typename Work> disk_task with_transport(sync_service& sync, Work work) {
    return disk_task{"", [&sync, work = std::move(work)]() -> task_result {
                         auto current = sync.current();
                         if (!current.ok())
                             return current.error();
                         return work(*current.value());
                     }};
}

} // namespace

// Parsing happens here, but set_target stays in the task because it checks a folder target on
// disk. If it fails, the task answers with that error and the former target remains.
result<disk_task> target_set_command(sync_service& sync, const json& args) {
    auto next = parse_target(args);
    if (!next.ok())
        return next.error();
    return disk_task{"", [&sync, next = std::move(next).value()]() -> task_result {
                         if (auto set = sync.set_target(next); !set.ok())
                             return set.error();
                         // An explicit object is needed: a default json value would reach the page
                         // as null instead of {}.
                         return json::object();
                     }};
}

result<disk_task> password_set_command(sync_service& sync, const json& args) {
    auto account = account_argument(args, "sync_password_set");
    if (!account.ok())
        return account.error();
    auto password = text_member(args, "password");
    // The limit counts bytes, not characters: 4096 is accepted and 4097 refused, and a character
    // outside ASCII takes two to four bytes in UTF-8.
    if (!password || password->empty() || password->size() > 4096)
        return sync_error(failure::format, "sync_password_set: password must be a text of 1 to "
                                           "4096 bytes");
    return disk_task{"",
                     [&sync, account = std::move(account).value(),
                      password = std::move(*password)]() -> task_result {
                         // set_password has no error to pass on. When the keyring refuses, the
                         // password is held in memory and the answer says "session".
                         const auto where =
                             sync.set_password(account.first, account.second, password);
                         return json{{"where", where_value(where)}};
                     }};
}

// Runs as a task because the service may ask the keyring, which blocks.
result<disk_task> password_state_command(sync_service& sync, const json& args) {
    auto account = account_argument(args, "sync_password_state");
    if (!account.ok())
        return account.error();
    return disk_task{"", [&sync, account = std::move(account).value()]() -> task_result {
                         const auto state = sync.password_state_of(account.first, account.second);
                         return json{{"known", state.known},
                                     {"where", where_value(state.where)},
                                     {"keyringAvailable", state.keyring_available}};
                     }};
}

result<disk_task> password_forget_command(sync_service& sync, const json& args) {
    auto account = account_argument(args, "sync_password_forget");
    if (!account.ok())
        return account.error();
    // The answer is {} whether or not a password was known.
    return disk_task{"", [&sync, account = std::move(account).value()]() -> task_result {
                         sync.forget_password(account.first, account.second);
                         return json::object();
                     }};
}

result<disk_task> list_command(sync_service& sync, const json& args) {
    const auto dir = text_member(args, "dir");
    if (!dir || !is_valid_dir(*dir))
        return sync_error(failure::bad_name, "sync_list: dir is not a sync folder name");
    return with_transport(sync, [dir = *dir](transport& files) -> task_result {
        auto listed = files.list(dir);
        if (!listed.ok())
            return listed.error();
        // Started as an array so that an empty folder answers [] and not null.
        json entries = json::array();
        for (const auto& item : listed.value())
            entries.push_back(
                {{"name", item.name}, {"dir", item.dir}, {"size", item.size}, {"etag", item.etag}});
        return json{{"entries", std::move(entries)}};
    });
}

result<disk_task> read_command(sync_service& sync, const json& args) {
    auto name = name_argument(args, "sync_read");
    if (!name.ok())
        return name.error();
    // May be null; then a text of any size is answered inline.
    auto* downloads = sync.downloads();
    return with_transport(sync, [name = name.value(), downloads](transport& files) -> task_result {
        auto read = files.read(name);
        if (!read.ok())
            return read.error();
        auto& file = read.value();
        // The limit itself is still inline: 256 << 10 is 262144 bytes, so a text of 262144 bytes
        // is sent whole and one of 262145 goes to the download store.
        if (file.text.size() <= read_inline_bytes || !downloads)
            return json{{"text", std::move(file.text)}, {"etag", std::move(file.etag)}};
        // Read before the text is moved into the store, since its size cannot be relied on
        // afterwards.
        const std::size_t bytes = file.text.size();
        return json{{"download", downloads->add(std::move(file.text))},
                    {"bytes", bytes},
                    {"etag", std::move(file.etag)}};
    });
}

result<json> upload_command(sync_service& sync, const json& args) {
    // Whatever append_piece reports is given the io code, so that the page gets the "<code>:
    // <detail>" form here too.
    if (auto appended = backup::append_piece(sync.uploads(), args, "sync_upload",
                                             "the text is larger than 256 MiB");
        !appended.ok())
        return sync_error(failure::io, appended.error().message);
    return json(nullptr);
}

// Everything that can be refused without the transport is refused here, and the upload is claimed
// last, so a bad name, ifMatch or create leaves it untouched.
result<disk_task> write_command(sync_service& sync, const json& args) {
    auto name = name_argument(args, "sync_write");
    if (!name.ok())
        return name.error();
    auto if_match = if_match_argument(args, "sync_write");
    if (!if_match.ok())
        return if_match.error();
    const auto create = args.find("create");
    if (create != args.end() && !create->is_boolean() && !create->is_null())
        return sync_error(failure::io, "sync_write: create must be true or false");
    // Shared, so that copying the task's closure copies a pointer and not the text, which may be
    // many megabytes.
    auto request = std::make_shared<write_request>();
    request->name = name.value();
    request->if_match = if_match.value();
    request->create = create != args.end() && create->is_boolean() && create->get<bool>();
    // One asks for a file that must not exist yet, the other for a file with a known etag, so no
    // file could satisfy both. With neither, the write carries no condition.
    if (request->create && request->if_match)
        return sync_error(failure::io, "sync_write: create and ifMatch exclude each other");
    // If both are given, `text` wins and the upload is not looked at.
    if (const auto text = text_member(args, "text")) {
        request->text = *text;
    } else if (const auto upload = text_member(args, "upload")) {
        // failed() is asked before take(), and the upload is taken even when it failed; only then
        // is the error chosen, so "too large" is reported ahead of "not there".
        const bool too_large = sync.uploads().failed(*upload);
        auto taken = sync.uploads().take(*upload);
        if (too_large)
            return sync_error(failure::io, "sync_write: the text is larger than 256 MiB");
        if (!taken)
            return sync_error(failure::io, "sync_write: upload " + *upload + " is not there");
        request->text = std::move(*taken);
    } else {
        return sync_error(failure::io, "sync_write: text or upload expected");
    }
    return with_transport(sync, [request](transport& files) -> task_result {
        auto written = files.write(*request);
        if (!written.ok())
            return written.error();
        // The etag of the file just written, which the page can send as ifMatch next time.
        return json{{"etag", written.value()}};
    });
}

result<disk_task> delete_command(sync_service& sync, const json& args) {
    auto name = name_argument(args, "sync_delete");
    if (!name.ok())
        return name.error();
    auto if_match = if_match_argument(args, "sync_delete");
    if (!if_match.ok())
        return if_match.error();
    return with_transport(
        sync, [name = name.value(), if_match = if_match.value()](transport& files) -> task_result {
            // With no ifMatch the transport receives an empty optional. The removal gives back
            // nothing but success or an error.
            if (auto removed = files.remove(name, if_match); !removed.ok())
                return removed.error();
            return json::object();
        });
}

} // namespace vesk::sync
