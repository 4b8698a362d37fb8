/*
 * Stores document snapshots as files in one folder, and lists, reads and prunes them. Creating a
 * backup composes its text, puts the file in place through a temporary one and then prunes by the
 * policy. There is no index: each listing scans the files, so the folder itself is the record.
 * Only m_last is remembered between calls, the hash and description of the snapshot last known to
 * be stored, which spares composing an unchanged one again. A name must parse as a backup name
 * before its file is opened.
 */
#include "backup_store.hpp"

#include "backup_file.hpp"
#include "backup_names.hpp"
#include "documents/atomic_file.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace vesk::backup {
namespace fs = std::filesystem;
namespace {

// Goes into the header as "format"; scan_backup does not look at it.
constexpr int backup_format = 1;
// Temporary files of unfinished writes; a crash may leave one behind.
constexpr std::string_view temp_prefix = ".backup-";

// Checks a stored document in one pass without building it in memory, and
// counts the entries of a top-level list.
class document_check : public nlohmann::json_sax<nlohmann::json> {
  public:
    std::size_t depth = 0;
    // Direct children of the outermost container only: [1,[2,3],{}] has 3 entries.
    std::size_t entries = 0;
    bool top_is_array = false;
    bool top_is_object = false;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool value() {
        if (depth == 1)
            ++entries;
        return depth > 0; // a bare number or text is not a document
    }
    bool open(bool array) {
        if (depth == 1)
            ++entries;
        if (depth == 0) {
            top_is_array = array;
            top_is_object = !array;
        }
        ++depth;
        return true;
    }
    bool close() {
        --depth;
        return true;
    }
};

// One row of the table compose_backup walks. `text` points into the caller's snapshot, so a row
// must not outlive it; a null `count_name` puts no count into the header.
struct section {
    const char* key;
    const std::optional<std::string>* text;
    bool is_list;
    const char* count_name;
};

} // namespace

clock system_clock() {
    return {
        [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        },
        [](std::int64_t unix_ms) -> std::int64_t {
            const std::time_t seconds = static_cast<std::time_t>(unix_ms / 1000);
            std::tm local{};
            // If the local time cannot be worked out, the UTC day stands in. It also counts days
            // from 1970, so both kinds of number can be compared.
            if (!localtime_r(&seconds, &local))
                return unix_ms / 86'400'000;
            // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
            const std::chrono::year_month_day date{
                std::chrono::year{local.tm_year + 1900},
                std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
            // Numbers the local calendar date itself, with 1970-01-02 as 1. Dividing local
            // milliseconds would go wrong on days of 23 or 25 hours; dates stay consecutive.
            return std::chrono::sys_days{date}.time_since_epoch().count();
        },
    };
}

// Copies each sound text in verbatim instead of building and dumping it again. The same documents
// with the same time must give the same bytes, because create compares the result with a file on
// disk.
std::string compose_backup(const snapshot& documents, std::optional<std::int64_t> written_ms) {
    const section sections[] = {
        {"systemSettings", &documents.system_settings, false, nullptr},
        {"todoList", &documents.todo_list, true, "cards"},
        {"notes", &documents.notes, true, "notes"},
        {"plans", &documents.plans, true, "plans"},
        {"trash", &documents.trash, false, nullptr},
    };
    // The ordered type keeps keys as inserted, so the header's layout stays fixed.
    nlohmann::ordered_json header{{"format", backup_format}};
    // The list orders backups by this, not by their names.
    if (written_ms)
        header["written"] = *written_ms;
    std::string body;
    nlohmann::ordered_json unreadable = nlohmann::ordered_json::object();
    for (const auto& s : sections) {
        if (!*s.text)
            continue;
        document_check check;
        // A text that does not parse, or whose top is of the wrong kind, would spoil the whole
        // file if pasted in. It is kept as a JSON string under "unreadable" instead, so the other
        // documents can still be restored.
        if (!nlohmann::json::sax_parse(**s.text, &check) ||
            (s.is_list ? !check.top_is_array : !check.top_is_object)) {
            unreadable[s.key] = **s.text;
            continue;
        }
        if (s.count_name)
            header[s.count_name] = check.entries;
        // The leading comma is right even for the first document, as the header always precedes
        // it. Notes of [1,2] written at 5 give {"backup":{"format":1,"written":5,"notes":2}, then
        // "notes":[1,2] on the next line, then the closing brace.
        body += ",\n\"";
        body += s.key;
        body += "\":";
        body += **s.text;
    }
    if (!unreadable.empty()) {
        body += ",\n\"unreadable\":";
        // With the replace handler, bytes that are not UTF-8 become replacement characters; the
        // default handler would throw and no backup would be made.
        body += unreadable.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    // The counts go on a first line of their own so that a list of backups
    // reads a few bytes of each file, not the whole file.
    return "{\"backup\":" + header.dump() + body + "\n}\n";
}

noresult write_file_atomically(const std::string& path, std::string_view content) {
    // The same prefix is given to the cleanup in create, which is how leftovers are found. Its
    // leading dot keeps a temporary file from parsing as a backup name, so an unfinished write is
    // not listed.
    return documents::replace_file(path, content, temp_prefix);
}

backup_store::backup_store(std::string folder, clock time, keep_policy policy)
    : m_folder(std::move(folder)), m_clock(std::move(time)), m_policy(policy) {}

std::string backup_store::path_of(std::string_view name) const {
    // An absolute name would replace the folder here and ".." would lead out of it, so pass only
    // names that have been parsed or made by backup_file_name.
    return (fs::path(m_folder) / std::string(name)).string();
}

// A backup as it can really be restored: a regular file of a sane size whose
// text is whole. Its time is the one written inside, else its name's.
std::optional<backup_info> backup_store::check(const std::string& name) const {
    // Done first because it is cheap: other files in the folder are never opened.
    const auto name_time = parse_backup_file_name(name);
    if (!name_time)
        return std::nullopt;
    const auto text = read_regular_file(path_of(name));
    if (!text.ok())
        return std::nullopt;
    const auto contents = scan_backup(text.value());
    if (!contents.ok())
        return std::nullopt;
    backup_info info;
    info.name = name;
    info.time_ms = contents.value().written_ms.value_or(*name_time);
    info.size = text.value().size();
    info.cards = contents.value().cards;
    info.notes = contents.value().notes;
    info.plans = contents.value().plans;
    return info;
}

std::vector<backup_info> backup_store::list() const {
    std::vector<backup_info> backups;
    std::error_code ec;
    // A folder that is missing or cannot be opened sets `ec` and gives an empty list. An error
    // midway ends the loop and keeps what was found so far.
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Unreadable files are skipped: only what can be restored is offered.
        if (auto info = check(it->path().filename().string()))
            backups.push_back(std::move(*info));
    }
    // Read once, because a clock moving during the sort could change which backups count as future
    // and make the comparison inconsistent.
    const std::int64_t now = m_clock.now_ms();
    std::sort(backups.begin(), backups.end(), [now](const backup_info& a, const backup_info& b) {
        return listed_before({a.name, a.time_ms}, {b.name, b.time_ms}, now);
    });
    return backups;
}

result<std::string> backup_store::read(std::string_view name) const {
    if (!parse_backup_file_name(name))
        return make_error("not a backup name: " + std::string(name));
    auto text = read_regular_file(path_of(name));
    if (!text.ok())
        return text;
    // Scanned again although listing did so, since the file may have changed since then. Only the
    // verdict is used; the text goes back unaltered.
    if (auto contents = scan_backup(text.value()); !contents.ok())
        return contents.error();
    return text;
}

// std::hash promises equal results only within one run of the program, so this value is fit for
// m_last in memory and not for writing to disk.
std::uint64_t snapshot_hash(const snapshot& documents) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const auto* text : {&documents.system_settings, &documents.todo_list, &documents.notes,
                             &documents.plans, &documents.trash}) {
        // Absent and empty differ; the length keeps texts from running together.
        const std::uint64_t part =
            *text ? std::hash<std::string_view>{}(**text) ^ ((*text)->size() << 1) : 1u;
        hash = (hash ^ part) * 0x100000001b3u;
    }
    return hash;
}

result<created_backup> backup_store::create(const snapshot& documents) {
    created_backup result;
    // The snapshot the newest backup was made of, seen again: checking that
    // costs a hash, not a parse of every text.
    const std::uint64_t hash = snapshot_hash(documents);
    if (m_last && m_last->hash == hash) {
        // The hash alone is not enough: the remembered backup must still exist, pass its check and
        // be the newest. If it was deleted or overtaken, the slower path below decides.
        const auto listed = list();
        if (!listed.empty() && listed.front().name == m_last->backup.name) {
            result.backup = listed.front();
            return result;
        }
    }

    std::error_code ec;
    fs::create_directories(m_folder, ec);
    if (ec)
        return make_error("cannot create " + m_folder + ": " + ec.message(), ec.value());
    // Left behind by a write that a crash cut short.
    documents::remove_stale_temporaries(m_folder, temp_prefix);

    const auto existing = list();
    if (!existing.empty()) {
        const auto newest = read_regular_file(path_of(existing.front().name));
        // Composed with the existing backup's own time, so that only a difference in the documents
        // can make the texts differ. This finds an unchanged snapshot after a restart too, when
        // m_last is still empty.
        if (newest.ok() && newest.value() == compose_backup(documents, existing.front().time_ms)) {
            result.backup = existing.front();
            m_last = known_backup{hash, result.backup};
            return result;
        }
    }

    std::int64_t time = m_clock.now_ms();
    std::string name = backup_file_name(time);
    // Two backups within one millisecond must not share a file.
    while (fs::exists(path_of(name), ec)) {
        ++time;
        name = backup_file_name(time);
    }
    // Uses the time as moved on by the loop, so the header and the file name agree: if the name
    // for 1000 is taken, both say 1001.
    const std::string content = compose_backup(documents, time);
    if (auto written = write_file_atomically(path_of(name), content); !written.ok())
        return written.error();
    result.written = true;
    // Reads the new file back, so the answer describes it just as a listing would. If that fails,
    // the name, time and size known from the write are reported without counts.
    if (auto info = check(name)) {
        result.backup = std::move(*info);
    } else {
        result.backup.name = name;
        result.backup.time_ms = time;
        result.backup.size = content.size();
    }
    // Old backups go only after the new one is in place; a failed write returns earlier and costs
    // none of them.
    result.removed = prune();
    m_last = known_backup{hash, result.backup};
    return result;
}

std::vector<std::string> backup_store::prune() {
    std::vector<dated_backup> dated;
    // Only files that pass the check become candidates, so damaged backups and foreign files are
    // neither counted by the policy nor removed.
    for (const auto& info : list())
        dated.push_back({info.name, info.time_ms});
    auto removed = backups_to_remove(std::move(dated), m_clock.now_ms(), m_clock.day_of, m_policy);
    // Takes out names whose file was not deleted here, whether by an error or because it was
    // already gone, so the answer lists real removals only.
    std::erase_if(removed, [&](const std::string& name) {
        std::error_code ec;
        return !fs::remove(path_of(name), ec);
    });
    return removed;
}

} // namespace vesk::backup
