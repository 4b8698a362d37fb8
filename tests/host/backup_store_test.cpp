/*
 * Follows a backup from the documents in a snapshot to a file on disk and back. It covers the
 * layout of the file, skipping an unchanged snapshot, pruning after a write, refusing names that
 * are not backups, and replacing a file atomically. The later tests drive the same store through
 * handle_message with JSON commands, including documents that are uploaded in pieces before the
 * backup that refers to them. The fixture holds the current time in a field that tests move
 * forward by hand, so file names and ages are predictable.
 */
#include "backup/backup_names.hpp"
#include "backup/backup_store.hpp"
#include "bridge/command_dispatch.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vesk::backup;
using vesk::test::slurp;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t minute = 60'000;
constexpr std::int64_t day = 86'400'000;
constexpr std::int64_t start = 1797249600000; // 2026-12-14T12:00:00Z

// A fresh folder per test, removed afterwards.
class backup_folder : public ::testing::Test {
  protected:
    // Only root is prepared here. The backups folder is left to the store, so tests that put files
    // there before the first backup create it themselves.
    void SetUp() override {
        root = vesk::test::fresh_test_folder("vesk-backup-test-");
        folder = root / "backups";
    }
    void TearDown() override { fs::remove_all(root); }

    // The clock reads the fixture's now at each call instead of copying it, so moving now also
    // moves the time of a store that already exists. Days are UTC days.
    backup_store store(keep_policy policy = {}) {
        return backup_store(folder.string(),
                            {[this] { return now; }, [](std::int64_t ms) { return ms / day; }},
                            policy);
    }

    std::vector<std::string> files() const { return vesk::test::file_names(folder); }

    fs::path root;
    fs::path folder;
    std::int64_t now = start;
};

// A backup that must succeed.
created_backup backup_made(backup_store& backups, const snapshot& s) {
    auto result = backups.create(s);
    // The message is evaluated only when the check fails, so error() is not called on a success.
    EXPECT_TRUE(result.ok()) << result.error().message;
    // A fatal assertion cannot be used in a function that returns a value. After a failure the
    // test is already marked as failed and goes on with an empty result.
    return result.ok() ? std::move(result).value() : created_backup{};
}

// The card count is the only thing that varies: two calls with the same number give equal
// snapshots, and different numbers give different ones. The tests on duplicates rely on both.
snapshot sample(int cards = 2) {
    snapshot s;
    // siteName stands before reminderTimes on purpose of the key order check: sorting the keys
    // alphabetically would swap them and show up as a difference.
    s.system_settings =
        R"({"siteName":"我的备忘录","reminderTimes":[{"time":3600,"enabled":true}]})";
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < cards; ++i)
        list.push_back({{"id", i}, {"title", "卡片" + std::to_string(i)}, {"tasks", {1, 2}}});
    s.todo_list = list.dump();
    // The delimiter j is needed because the note's content contains a closing parenthesis followed
    // by a quote, which would end a plain raw string early.
    s.notes = R"j([{"id":"n1","title":"笔记","tags":["a"],"content":"[x](y)"}])j";
    s.plans = "[]";
    s.trash = R"j({"items":[],"deletions":[{"document":"notes","id":"n0","deletedAt":1}]})j";
    return s;
}

} // namespace

TEST_F(backup_folder, a_backup_is_an_all_data_file_with_plans_and_stored_key_order) {
    auto backups = store();
    const auto s = sample(3);
    const auto result = backup_made(backups, s);
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.backup.name, backup_file_name(start));
    EXPECT_EQ(files(), std::vector<std::string>{backup_file_name(start)});

    const std::string text = slurp(folder / result.backup.name);
    // The reported size is the number of bytes in the file, not the number of characters; the
    // sample holds multi-byte text.
    EXPECT_EQ(result.backup.size, text.size());
    // Sections are the stored texts as they were, keys in their stored order.
    const auto parsed = nlohmann::ordered_json::parse(text);
    // ordered_json keeps keys as they stand in the file. The default json type sorts them, which
    // would make this comparison fail even for a correct file.
    EXPECT_EQ(parsed["systemSettings"].dump(), *s.system_settings);
    EXPECT_EQ(parsed["todoList"].dump(), *s.todo_list);
    EXPECT_EQ(parsed["notes"].dump(), *s.notes);
    EXPECT_EQ(parsed["plans"].dump(), "[]");
    EXPECT_EQ(parsed["trash"].dump(), *s.trash);
    EXPECT_FALSE(parsed.contains("unreadable"));

    const auto listed = backups.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].time_ms, start);
    EXPECT_EQ(listed[0].size, text.size());
    // Counted from sample(3). The plans document is present but empty, so its count is 0 rather
    // than absent.
    EXPECT_EQ(listed[0].cards, 3u);
    EXPECT_EQ(listed[0].notes, 1u);
    EXPECT_EQ(listed[0].plans, 0u);
}

TEST_F(backup_folder, absent_documents_are_left_out_and_unreadable_ones_kept_as_text) {
    struct case_t {
        const char* what;
        // A pointer to a member lets each row pick the document it spoils; s.*c.field below
        // applies it to the snapshot.
        std::optional<std::string> snapshot::*field;
        const char* key;
        const char* text;
    };
    const case_t cases[] = {
        {"settings as a list", &snapshot::system_settings, "systemSettings", "[]"},
        {"cards as an object", &snapshot::todo_list, "todoList", "{}"},
        {"torn notes", &snapshot::notes, "notes", "[{\"id\":\"n1\",\"title\":\"半截"},
        {"two documents", &snapshot::plans, "plans", "[] []"},
        {"a bare number", &snapshot::plans, "plans", "3"},
        {"empty text", &snapshot::notes, "notes", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = sample();
        // Leaves the cards out in every round. The row about cards puts its own text back in the
        // next statement, and the other rows also serve as the check for an absent document.
        s.todo_list.reset();
        s.*c.field = c.text;
        // All rows share one folder, so each round gets a later time and with it a newer backup.
        now += minute;
        auto backups = store();
        const auto result = backup_made(backups, s);
        const auto parsed = nlohmann::json::parse(slurp(folder / result.backup.name));
        EXPECT_FALSE(parsed.contains(c.key));
        // The stored text is kept as a string exactly as it was, even when it is empty or torn, so
        // nothing is lost by its not being valid.
        EXPECT_EQ(parsed["unreadable"][c.key], c.text);
        // The row about cards is left out because its key was already checked. For the others an
        // absent list must have no count at all, which is different from a count of 0.
        if (std::string(c.key) != "todoList") {
            EXPECT_FALSE(parsed.contains("todoList"));
            EXPECT_FALSE(result.backup.cards.has_value());
        }
    }
}

TEST_F(backup_folder, an_identical_snapshot_is_not_written_twice) {
    auto backups = store();
    const auto first = backup_made(backups, sample(2));
    now += minute;
    const auto again = backup_made(backups, sample(2));
    EXPECT_FALSE(again.written);
    // When nothing is written, the result still describes a backup: the existing one with the same
    // content.
    EXPECT_EQ(again.backup.name, first.backup.name);
    now += minute;
    const auto changed = backup_made(backups, sample(3));
    EXPECT_TRUE(changed.written);
    // Back to the first state: it differs from the newest, so it is written.
    now += minute;
    // Only the newest backup matters for the comparison. The sequence 2, 3, 2 therefore gives
    // three files, although the first and the last hold the same documents.
    EXPECT_TRUE(backup_made(backups, sample(2)).written);
    EXPECT_EQ(files().size(), 3u);
}

TEST_F(backup_folder, two_backups_within_one_millisecond_get_two_files_in_order) {
    auto backups = store();
    const auto a = backup_made(backups, sample(1));
    // The clock has not moved, so both backups would get the same name. The second has to take a
    // later one instead of overwriting the first.
    const auto b = backup_made(backups, sample(2));
    ASSERT_TRUE(a.written && b.written);
    EXPECT_LT(a.backup.name, b.backup.name);
    const auto listed = backups.list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, b.backup.name); // newest first
}

TEST_F(backup_folder, each_write_prunes_by_the_keep_policy) {
    auto backups = store({3, 2});
    std::vector<std::string> names;
    // One backup a day for five days, then four more today.
    for (int i = 0; i < 9; ++i) {
        // Rounds 0 to 4 fall on days 0 to 4 at noon; rounds 5 to 8 follow on day 4, one to four
        // minutes later.
        now = start + (i < 5 ? i * day : 4 * day + (i - 4) * minute);
        // A different card count each round keeps the snapshot from being skipped as a duplicate,
        // which would also skip the write that prunes.
        const auto result = backup_made(backups, sample(i));
        ASSERT_TRUE(result.written);
        // Indexes match the rounds. With 3 newest and 2 days, rounds 6, 7 and 8 stay as the newest
        // and round 3 as yesterday's only backup. Rounds 4 and 5 go because round 8 already stands
        // for today, and rounds 0 to 2 lie before the window.
        names.push_back(result.backup.name);
    }
    // Kept: the 3 newest, plus the newest of yesterday.
    EXPECT_EQ(files(), (std::vector<std::string>{names[3], names[6], names[7], names[8]}));
}

TEST_F(backup_folder, reading_refuses_names_that_are_not_backups) {
    auto backups = store();
    // This first backup also creates the folder, so the files below can be placed and a name such
    // as ../secret.json leads to something that exists. The refusal is then about the name and not
    // about a missing file.
    const auto made = backup_made(backups, sample());
    // A file outside the folder that a crafted name might reach.
    std::ofstream(root / "secret.json") << "{}";
    // Lies inside the folder and holds valid JSON, yet its name does not have the form of a
    // backup.
    std::ofstream(folder / "notes.json") << "{}";
    const char* names[] = {"../secret.json",
                           "notes.json",
                           "",
                           "/etc/passwd",
                           "./backup-2026-12-14T12-00-00-000Z.json",
                           "backup-2026-12-14T12-00-00-000Z.json/../../secret.json"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(backups.read(name).ok());
    }
    EXPECT_EQ(backups.read(made.backup.name).value(), slurp(folder / made.backup.name));
    EXPECT_FALSE(backups.read(backup_file_name(start + 1)).ok()); // well-formed, missing
}

TEST_F(backup_folder, listing_skips_foreign_files_and_stale_temporaries_are_cleared) {
    fs::create_directories(folder);
    std::ofstream(folder / "readme.txt") << "x";
    std::ofstream(folder / ".backup-AbCdEf.tmp") << "{\"torn";
    // A folder with a valid backup name shows that the name alone does not get an entry listed.
    fs::create_directories(folder / backup_file_name(start - minute)); // a folder, not a file
    std::ofstream(folder / backup_file_name(start - 2 * minute)) << "not ours";
    auto backups = store();
    const auto listed = backups.list();
    // A file named as a backup whose text is not one cannot be restored: not listed.
    EXPECT_TRUE(listed.empty());
    // The new backup has to succeed despite the odd entries around it. Afterwards the torn
    // temporary is gone, while the unrelated text file is untouched.
    backup_made(backups, sample());
    EXPECT_FALSE(fs::exists(folder / ".backup-AbCdEf.tmp"));
    EXPECT_TRUE(fs::exists(folder / "readme.txt"));
}

TEST_F(backup_folder, atomic_write_replaces_whole_and_leaves_no_temporary) {
    const auto target = (root / "file.json").string();
    // The old content is far longer than the new, so writing over it in place without shortening
    // the file would leave a tail of the letter o.
    std::ofstream(target) << std::string(100'000, 'o');
    ASSERT_TRUE(write_file_atomically(target, "{\"new\":1}").ok());
    EXPECT_EQ(slurp(target), "{\"new\":1}");
    // One entry in root means only the target is there; a temporary file left behind would make it
    // two.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);

    // A folder that cannot be written: an error, the old file stays.
    const auto locked = root / "locked";
    fs::create_directories(locked);
    std::ofstream(locked / "file.json") << "old";
    // Without write permission on the folder no file can be created or renamed in it, while
    // file.json itself stays writable. An overwrite in place would still succeed, so this tells
    // the two ways of writing apart.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const auto error = write_file_atomically((locked / "file.json").string(), "new");
    // Restored before the checks, so that TearDown can delete the folder whatever they find.
    fs::permissions(locked, fs::perms::owner_all);
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_FALSE(error.ok());
        EXPECT_EQ(slurp(locked / "file.json"), "old");
        EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
    }
}

TEST_F(backup_folder, bridge_commands_round_trip_and_check_their_arguments) {
    using vesk::bridge::handle_message;
    auto backups = store();
    vesk::bridge::native_actions actions;
    // Only a pointer is handed over, so the store has to outlive the actions that refer to it.
    actions.backups = &backups;

    // Each document is passed as a string of JSON text, not as nested JSON. A null means that the
    // document is absent, which is why notes has no count in the answer.
    const nlohmann::json create{{"cmd", "backup_create"},
                                {"args",
                                 {{"documents",
                                   {{"systemSettings", "{\"siteName\":\"x\"}"},
                                    {"todoList", "[1,2]"},
                                    {"notes", nullptr},
                                    {"plans", "[]"}}}}}};
    const auto created = handle_message(create.dump(), actions);
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(created.value()["written"], true);
    EXPECT_EQ(created.value()["backup"]["cards"], 2);
    EXPECT_TRUE(created.value()["backup"]["notes"].is_null());
    const std::string name = created.value()["backup"]["name"];

    const auto listed = handle_message(R"({"cmd":"backup_list","args":{}})", actions);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0]["name"], name);
    EXPECT_EQ(listed.value()[0]["time"], start);

    const auto read = handle_message(
        nlohmann::json{{"cmd", "backup_read"}, {"args", {{"name", name}}}}.dump(), actions);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(nlohmann::json::parse(read.value()["text"].get<std::string>())["todoList"],
              nlohmann::json::parse("[1,2]"));

    // The create commands fail for missing documents, a document given as a list instead of text,
    // and documents that are all absent or empty. The read commands fail for a name that is
    // missing, is a path or is not a string.
    const char* refused[] = {
        R"({"cmd":"backup_create","args":{}})",
        R"({"cmd":"backup_create","args":{"documents":{"notes":[]}}})",
        R"({"cmd":"backup_create","args":{"documents":{}}})",
        R"({"cmd":"backup_create","args":{"documents":{"notes":"","plans":null}}})",
        R"({"cmd":"backup_read","args":{}})",
        R"({"cmd":"backup_read","args":{"name":"../backups/x.json"}})",
        R"({"cmd":"backup_read","args":{"name":7}})",
        R"({"cmd":"backup_open_folder","args":{}})", // no file manager action given
    };
    for (const char* message : refused) {
        SCOPED_TRACE(message);
        EXPECT_FALSE(handle_message(message, actions).ok());
    }
    // Still the single file from the first command: none of the refused creates left anything
    // behind.
    EXPECT_EQ(files().size(), 1u);

    // Without a data folder every backup command fails instead of guessing one.
    vesk::bridge::native_actions none;
    // The arguments are the valid ones from the create above, so for backup_create the failure can
    // only come from the missing store.
    for (const char* cmd : {"backup_create", "backup_list", "backup_read", "backup_open_folder"}) {
        SCOPED_TRACE(cmd);
        const auto answer =
            handle_message(nlohmann::json{{"cmd", cmd}, {"args", create["args"]}}.dump(), none);
        EXPECT_FALSE(answer.ok());
    }
}

TEST_F(backup_folder, large_documents_arrive_in_pieces) {
    using vesk::bridge::handle_message;
    auto backups = store();
    vesk::bridge::native_actions actions;
    actions.backups = &backups;
    // Sends one piece of text under an upload id; pieces with the same id are joined in the order
    // they arrive.
    const auto upload = [&](const char* id, const std::string& piece) {
        return handle_message(
            nlohmann::json{{"cmd", "backup_upload"}, {"args", {{"upload", id}, {"text", piece}}}}
                .dump(),
            actions);
    };
    // Names an upload in place of the text of notes, while plans is sent directly, so both forms
    // meet in one command.
    const auto create = [&](const char* id) {
        return handle_message(
            nlohmann::json{
                {"cmd", "backup_create"},
                {"args", {{"documents", {{"notes", {{"upload", id}}}, {"plans", "[]"}}}}}}
                .dump(),
            actions);
    };

    const std::string notes = R"([{"id":"n1","title":"笔记","tags":[]},{"id":"n2","tags":[]}])";
    // The step counts bytes, and dump() throws on a piece that is not valid UTF-8, so no piece may
    // split a character. The title starts at byte 21, so the fourth piece holds both of its
    // three-byte characters and the closing quote. Changing the text or the step can break this.
    for (std::size_t at = 0; at < notes.size(); at += 7)
        ASSERT_TRUE(upload("u1", notes.substr(at, 7)).ok());
    const auto created = create("u1");
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(created.value()["backup"]["notes"], 2);
    EXPECT_EQ(nlohmann::json::parse(
                  slurp(folder / created.value()["backup"]["name"].get<std::string>()))["notes"],
              nlohmann::json::parse(notes));
    // Using an upload in a backup also takes it out of memory, which is why the same id fails
    // further down.
    EXPECT_EQ(backups.uploads().pending_bytes(), 0u);

    // An upload that is not there (taken, or never sent) fails the backup.
    now += minute;
    EXPECT_FALSE(create("u1").ok());
    EXPECT_FALSE(create("never").ok());

    // Pieces left by a page that went away are dropped by the next backup.
    ASSERT_TRUE(upload("left", "[1,").ok());
    now += minute;
    ASSERT_TRUE(
        handle_message(R"({"cmd":"backup_create","args":{"documents":{"plans":"[1]"}}})", actions)
            .ok());
    // This backup did not refer to the pending upload, yet its bytes are gone: a create clears
    // whatever is left, not only what it used.
    EXPECT_EQ(backups.uploads().pending_bytes(), 0u);

    for (const char* message : {R"({"cmd":"backup_upload","args":{"text":"x"}})",
                                R"({"cmd":"backup_upload","args":{"upload":"","text":"x"}})",
                                R"({"cmd":"backup_upload","args":{"upload":"a","text":1}})"}) {
        SCOPED_TRACE(message);
        EXPECT_FALSE(handle_message(message, actions).ok());
    }
}

TEST(snapshot_uploads, an_upload_past_the_limit_stays_failed) {
    vesk::backup::snapshot_uploads uploads;
    // One more than half the limit: a single piece fits, two together do not. If the limit were
    // 10, each would be 6 and the sum 12.
    const std::string big(vesk::backup::snapshot_uploads::max_total_bytes / 2 + 1, 'x');
    ASSERT_TRUE(uploads.append("a", big));
    EXPECT_FALSE(uploads.append("b", big)); // the two would pass the limit
    // A later small piece must not make "b" look whole.
    EXPECT_FALSE(uploads.append("b", "]"));
    // Refusing the whole upload matters because the small piece would have fitted by itself, and
    // the text would then be missing its beginning.
    EXPECT_FALSE(uploads.take("b").has_value());
    // The failure of one id leaves the other intact, and after it is taken nothing of the refused
    // pieces remains in the byte count.
    EXPECT_EQ(uploads.take("a"), big);
    EXPECT_EQ(uploads.pending_bytes(), 0u);
}
