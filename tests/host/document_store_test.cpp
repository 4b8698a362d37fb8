/*
 * Exercises how the page's documents are kept: document_folder stores one JSON file per name,
 * disk_worker queues writes, and bridge commands load, save, move in and back up. The fixture
 * works on real files in a test folder, with a fixed clock for backups. Failures are made by
 * replacing single functions in file_calls, so a write runs normally up to the failing call.
 * Bridge calls use no worker here, so a command's work is done when its answer returns.
 */
#include "backup/backup_store.hpp"
#include "bridge/command_dispatch.hpp"
#include "documents/disk_worker.hpp"
#include "documents/document_commands.hpp"
#include "documents/document_folder.hpp"
#include "documents/document_names.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>

#include <unistd.h>

using namespace vesk::documents;
using nlohmann::json;
using vesk::test::slurp;
namespace fs = std::filesystem;

namespace {

// Milliseconds since 1970 in UTC; the file name expected from keep_aside is formed from this time.
constexpr std::int64_t start = 1797249600000; // 2026-12-14T12:00:00Z

class document_store : public ::testing::Test {
  protected:
    // The actions hold plain pointers, so a test can switch to another folder by assigning one
    // that outlives its calls.
    void SetUp() override {
        actions.documents = &documents;
        actions.backups = &store;
    }
    void TearDown() override {
        // A test may have left the folder without write permission, and then its files could not
        // be removed. The error code keeps this step from throwing when the folder was never
        // created.
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, ec);
        fs::remove_all(root);
    }

    std::vector<std::string> files() const { return vesk::test::file_names(folder); }

    // A bridge call that must succeed, through `actions`.
    json call(const std::string& cmd, const json& args) {
        // A refused call is counted as a test failure and yields null, so the test goes on. Calls
        // that are meant to be refused therefore use handle_message directly.
        const auto answer =
            vesk::bridge::handle_message(json{{"cmd", cmd}, {"args", args}}.dump(), actions);
        EXPECT_TRUE(answer.ok()) << cmd << ": " << answer.error();
        return answer.ok() ? answer.value() : json();
    }

    // Members are built in this order, and each of the next ones needs those before it: root, then
    // folder, then documents.
    fs::path root = vesk::test::fresh_test_folder("vesk-documents-test-");
    fs::path folder = root / "documents";
    document_folder documents{folder.string()};
    // The clock stands still at start, and days are whole UTC days of 86,400,000 ms, which makes
    // start fall on day 20801.
    vesk::backup::backup_store store{
        (root / "backups").string(),
        {[] { return start; }, [](std::int64_t ms) { return ms / 86'400'000; }}};
    // Both folders, run at once (no worker).
    vesk::bridge::native_actions actions;
};

// File calls whose every write fails with `code`.
file_calls failing_write(int code) {
    // Starts from the real calls and replaces one, so creating the temporary file still works. As
    // with the system calls, errno carries the reason and -1 reports the failure.
    auto calls = system_file_calls();
    calls.write = [code](int, const void*, std::size_t) -> ssize_t {
        errno = code;
        return -1;
    };
    return calls;
}

// Fails from the first flush on, which is the temporary file's, so the write ends before the
// rename.
file_calls failing_fsync(int code) {
    auto calls = system_file_calls();
    calls.fsync = [code](int) {
        errno = code;
        return -1;
    };
    return calls;
}

// File calls whose fsync fails with `code` from call `from` on (counting from 1).
file_calls failing_fsync_from(int from, int code) {
    auto calls = system_file_calls();
    // Shared, because copies of the stored function have to continue one count instead of each
    // starting its own.
    auto count = std::make_shared<int>(0);
    calls.fsync = [from, code, count](int fd) {
        // With from = 2 the first call counts to 1 and really flushes; the second counts to 2 and
        // fails, as do those after it.
        if (++*count < from)
            return ::fsync(fd);
        errno = code;
        return -1;
    };
    return calls;
}

} // namespace

// The first text is much longer than the second, so overwriting in place without truncating would
// leave a tail of the old one.
TEST_F(document_store, a_write_replaces_the_file_whole_and_leaves_nothing_else) {
    ASSERT_TRUE(documents.write("notes", std::string(100'000, 'o')).ok());
    const auto written = documents.write("notes", R"([{"id":"n1"}])");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value(), 13u);
    EXPECT_EQ(slurp(folder / "notes.json"), R"([{"id":"n1"}])");
    EXPECT_EQ(files(), std::vector<std::string>{"notes.json"});
    // A read has three outcomes: an error, success without a text when there is no file, and
    // success with the text.
    EXPECT_EQ(*documents.read("notes").value(), R"([{"id":"n1"}])");
    EXPECT_FALSE(documents.read("plans").value().has_value()); // no file: nothing, not an error

    // A temporary a crash left behind is cleared by the next run's first write.
    std::ofstream(folder / ".document-AbCdEf.tmp") << "[torn";
    // Needs a new object, since the clearing belongs to an object's first write and the fixture's
    // has already written.
    document_folder next_run(folder.string());
    ASSERT_TRUE(next_run.write("plans", "[]").ok());
    EXPECT_EQ(files(), (std::vector<std::string>{"notes.json", "plans.json"}));
}

// The reason comes from errno: a full disk and an exceeded quota both give no_space, a read-only
// file system read_only, a device error io. The old text survives because the failing step works
// on the temporary file.
TEST_F(document_store, refused_writes_name_their_reason_and_keep_the_old_file) {
    struct case_t {
        const char* what;
        file_calls calls;
        const char* reason;
    };
    const case_t cases[] = {
        {"disk full", failing_write(ENOSPC), "no_space"},
        {"quota", failing_write(EDQUOT), "no_space"},
        {"device error", failing_write(EIO), "io"},
        {"flush fails", failing_fsync(EIO), "io"},
        {"flush finds the disk full", failing_fsync(ENOSPC), "no_space"},
        {"read-only file system", failing_write(EROFS), "read_only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from an empty folder and an old text saved with working calls, so
        // whatever is found afterwards comes from that row's failure.
        fs::remove_all(folder);
        ASSERT_TRUE(document_folder(folder.string()).write("notes", "[\"old\"]").ok());
        // Hides the fixture's folder of the same name behind one whose calls fail.
        document_folder documents(folder.string(), c.calls);
        const auto refused = documents.write("notes", "[\"new\"]");
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refusal_name(refusal_of(refused.error().code)), c.reason);
        EXPECT_FALSE(refused.error().message.empty());
        EXPECT_EQ(slurp(folder / "notes.json"), "[\"old\"]");
        EXPECT_EQ(files(), std::vector<std::string>{"notes.json"}); // no temporary left
    }

    // A folder the user may not write to.
    if (::geteuid() != 0) { // root writes anywhere
        // Without write permission on the folder no temporary file can be created in it, although
        // the old file stays readable.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        document_folder documents(folder.string());
        const auto refused = documents.write("notes", "[\"new\"]");
        // Given back before the checks, as the save at the end needs it.
        fs::permissions(folder, fs::perms::owner_all);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refusal_of(refused.error().code), refusal::read_only);
        EXPECT_EQ(slurp(folder / "notes.json"), "[\"old\"]");
    }

    // Space back: the next save succeeds.
    ASSERT_TRUE(document_folder(folder.string()).write("notes", "[\"new\"]").ok());
    EXPECT_EQ(slurp(folder / "notes.json"), "[\"new\"]");
}

// Only the folder's flush fails: the renamed file is in place, but whether
// it outlives a power cut is unknown, so the save is not acknowledged. The
// page keeps the text unsaved and sends it whole again with its next save.
TEST_F(document_store, a_write_whose_folder_flush_fails_is_refused_though_in_place) {
    ASSERT_TRUE(documents.write("notes", "[\"old\"]").ok());
    // The first flush, that of the temporary file, passes; the second is the folder's, after the
    // rename.
    document_folder flaky(folder.string(), failing_fsync_from(2, EIO));
    const auto refused = flaky.write("notes", "[\"new\"]");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refusal_of(refused.error().code), refusal::io);
    // The message has to say that the file was replaced, since the reason io alone would suggest
    // that the old text is still there.
    EXPECT_NE(refused.error().message.find("replaced"), std::string::npos)
        << refused.error().message;
    EXPECT_EQ(slurp(folder / "notes.json"), "[\"new\"]");
    EXPECT_EQ(files(), std::vector<std::string>{"notes.json"});

    // Through the bridge: refused with its reason, never a success.
    document_folder flaky_again(folder.string(), failing_fsync_from(2, EIO));
    // The count in flaky is already past 2 and would now fail at the file's own flush, so this
    // part uses the new folder with a new count.
    vesk::bridge::native_actions flaky_actions;
    flaky_actions.documents = &flaky_again;
    const auto answer = vesk::bridge::handle_message(
        json{{"cmd", "document_write"}, {"args", {{"name", "notes"}, {"text", "[\"newer\"]"}}}}
            .dump(),
        flaky_actions);
    // The bridge call itself succeeds; a refused save is reported by the ok field inside its
    // value.
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.value()["ok"], false);
    EXPECT_EQ(answer.value()["reason"], "io");

    // The next save with the flush working is acknowledged.
    const auto next = documents.write("notes", "[\"newer\"]");
    EXPECT_TRUE(next.ok());
    EXPECT_EQ(slurp(folder / "notes.json"), "[\"newer\"]");
}

// A long text leaves documents_load as a download taken in pieces, each one
// short step for the main loop, cut only between characters.
TEST_F(document_store, long_texts_load_in_pieces_that_put_them_back_together) {
    std::string notes = "[\"";
    // Longer than three pieces in the end, so at least three are needed. The mixed character
    // widths make it likely that a plain cut would fall inside a character.
    while (notes.size() < 3 * download_piece_bytes)
        notes += "a記😀\\\""; // 1-, 3- and 4-byte characters, and escapes
    notes += "\"]";
    ASSERT_TRUE(documents.write("notes", notes).ok());
    ASSERT_TRUE(documents.write("plans", "[]").ok());
    // Short texts share the answer only up to one piece's size together.
    const std::string log(download_piece_bytes / 2, 'l');
    // The two logs together fill about one piece and the 2 bytes of plans push the sum over it, so
    // one of these short texts has to become a download: reminderSnoozes.
    ASSERT_TRUE(documents.write("reminderLog", log).ok());
    ASSERT_TRUE(documents.write("reminderSnoozes", log).ok());

    const auto loaded = call("documents_load", json::object());
    EXPECT_EQ(loaded["documents"]["plans"], "[]");
    // A document without a file is listed as null, which differs from an empty text.
    EXPECT_EQ(loaded["documents"]["todoList"], nullptr);
    EXPECT_EQ(loaded["documents"]["reminderLog"], log);
    ASSERT_TRUE(loaded["documents"]["reminderSnoozes"].is_object());
    // A text that fits into one piece arrives with last already set.
    EXPECT_EQ(call("document_download",
                   {{"download", loaded["documents"]["reminderSnoozes"]["download"]}}),
              (json{{"text", log}, {"last", true}}));
    const auto& download = loaded["documents"]["notes"];
    ASSERT_TRUE(download.is_object()) << download;
    // Sizes here are UTF-8 bytes, not characters, as for the pieces.
    EXPECT_EQ(download["bytes"], notes.size());

    std::string whole;
    int pieces = 0;
    for (bool last = false; !last; ++pieces) {
        // Ends the loop if last never comes.
        ASSERT_LT(pieces, 100);
        const auto piece = call("document_download", {{"download", download["download"]}});
        const auto& text = piece["text"].get_ref<const std::string&>();
        EXPECT_LE(text.size(), download_piece_bytes);
        // A piece is valid UTF-8 on its own: dumping it would throw otherwise.
        EXPECT_NO_THROW((void)piece.dump());
        whole += text;
        last = piece["last"].get<bool>();
    }
    EXPECT_EQ(whole, notes);
    EXPECT_GE(pieces, 3);

    // Taken whole, it is gone; a second load drops what the first left.
    const auto again = call("documents_load", json::object());
    const auto gone = vesk::bridge::handle_message(
        json{{"cmd", "document_download"}, {"args", {{"download", download["download"]}}}}.dump(),
        actions);
    EXPECT_FALSE(gone.ok());
    // Takes just one piece and leaves the rest, so the load that follows finds a half-taken
    // download and has to drop it.
    call("document_download", {{"download", again["documents"]["notes"]["download"]}});
    call("documents_load", json::object());
    EXPECT_FALSE(vesk::bridge::handle_message(
                     json{{"cmd", "document_download"},
                          {"args", {{"download", again["documents"]["notes"]["download"]}}}}
                         .dump(),
                     actions)
                     .ok());
}

// A backup read for a restore: a short one comes whole, a long one as a
// download the page takes piece by piece like a long document.
TEST_F(document_store, long_backups_are_read_in_pieces) {
    // The final "end" element follows the last comma and keeps the array valid JSON, which the
    // comparison at the end has to parse.
    std::string notes = "[";
    while (notes.size() < 2 * download_piece_bytes)
        notes += "\"記事 a😀\",";
    notes += "\"end\"]";
    // Creates a backup from the texts given and reads it back under the name the creation
    // returned. The backup text is one JSON object with a member per document.
    const auto read_back = [&](const json& documents) {
        const auto created = call("backup_create", {{"documents", documents}});
        return call("backup_read", {{"name", created["backup"]["name"]}});
    };

    const auto whole = read_back({{"plans", "[1]"}});
    ASSERT_TRUE(whole["text"].is_string()) << whole;
    EXPECT_EQ(json::parse(whole["text"].get<std::string>())["plans"], json::parse("[1]"));

    const auto long_one = read_back({{"notes", notes}, {"plans", "[2]"}});
    ASSERT_FALSE(long_one.contains("text")) << long_one.dump().substr(0, 200);
    EXPECT_EQ(long_one["name"].is_string(), true);
    std::string text;
    for (bool last = false; !last;) {
        // Fails once all announced bytes have arrived and last is still not set.
        ASSERT_LT(text.size(), long_one["bytes"].get<std::size_t>());
        const auto piece = call("document_download", {{"download", long_one["download"]}});
        EXPECT_LE(piece["text"].get_ref<const std::string&>().size(), download_piece_bytes);
        text += piece["text"].get<std::string>();
        last = piece["last"].get<bool>();
    }
    // The size announced before the first piece has to match what arrived in total.
    EXPECT_EQ(text.size(), long_one["bytes"].get<std::size_t>());
    const auto backup = json::parse(text);
    EXPECT_EQ(backup["notes"], json::parse(notes));
    EXPECT_EQ(backup["plans"], json::parse("[2]"));
}

// piece_end returns an offset into the text, not a length. The characters start at bytes 0, 1, 4
// and 8 of 9: from 0 with at most 5 bytes the cut would be at 5, inside the third, so it moves
// back to 4. From 8 with 4 the sum of 12 is held to the text's end, 9.
TEST(text_downloads, pieces_end_between_characters) {
    const std::string text = "a記😀b"; // bytes: 1, 3, 4, 1
    struct case_t {
        std::size_t at, max, end;
    };
    const case_t cases[] = {
        {0, 4, 4},  // "a記" ends exactly
        {0, 5, 4},  // inside 😀: back to its start
        {0, 7, 4},  // still inside
        {0, 8, 8},  // after 😀
        {4, 4, 8},  // 😀 alone
        {8, 4, 9},  // the rest
        {0, 64, 9}, // all of it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + "+" + std::to_string(c.max));
        EXPECT_EQ(piece_end(text, c.at, c.max), c.end);
    }
}

TEST_F(document_store, documents_above_the_limit_are_refused_as_too_large) {
    ASSERT_TRUE(documents.write("notes", "[]").ok());
    // One byte over the limit. Spaces will do, as write does not parse the text.
    const std::string huge(document_folder::max_document_bytes + 1, ' ');
    const auto refused = documents.write("notes", huge);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refusal_of(refused.error().code), refusal::too_large);
    EXPECT_EQ(slurp(folder / "notes.json"), "[]");
}

TEST_F(document_store, bridge_writes_answer_with_bytes_or_a_reason_and_check_names) {
    // Serves the first save only; the fixture's folder is put back for the rest of the test.
    document_folder full(folder.string(), failing_write(ENOSPC));
    actions.documents = &full;
    const auto refused = call("document_write", {{"name", "notes"}, {"text", "[1]"}});
    EXPECT_EQ(refused["ok"], false);
    EXPECT_EQ(refused["reason"], "no_space");
    EXPECT_TRUE(refused["message"].is_string());

    actions.documents = &documents;
    EXPECT_EQ(call("document_write", {{"name", "notes"}, {"text", "[1]"}}),
              (json{{"ok", true}, {"bytes", 3}}));

    // Big texts come in pieces.
    call("document_upload", {{"upload", "u1"}, {"text", "[1,"}});
    call("document_upload", {{"upload", "u1"}, {"text", "2]"}});
    // Names the upload in place of a text: "[1," and "2]" were appended in order of arrival and
    // make 5 bytes. The save uses the upload up, so naming it again below is refused.
    EXPECT_EQ(call("document_write", {{"name", "plans"}, {"upload", "u1"}})["bytes"], 5);
    EXPECT_EQ(slurp(folder / "plans.json"), "[1,2]");

    // A name has to be one of the known documents, which rules out paths, a name with its
    // extension and unlisted names. The text has to be given, directly or by an upload, and be a
    // text.
    const json refused_args[] = {
        {{"name", "../secret"}, {"text", "x"}},
        {{"name", "notes.json"}, {"text", "x"}},
        {{"name", "recycleBin"}, {"text", "x"}},
        {{"name", "notes"}},
        {{"name", "notes"}, {"text", 5}},
        {{"name", "notes"}, {"upload", "u1"}}, // taken already
    };
    for (const auto& args : refused_args) {
        SCOPED_TRACE(args.dump());
        const auto answer = vesk::bridge::handle_message(
            json{{"cmd", "document_write"}, {"args", args}}.dump(), actions);
        // Bad arguments make the call itself fail, unlike a failed save, which answers with ok
        // false and a reason.
        EXPECT_FALSE(answer.ok());
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"notes.json", "plans.json"}));

    const auto loaded = call("documents_load", json::object());
    EXPECT_EQ(loaded["movedIn"], false);
    // The answer has one entry per known name, whether or not there is a file.
    EXPECT_EQ(loaded["documents"].size(), vesk::documents::document_names.size());
    EXPECT_TRUE(loaded["documents"]["trash"].is_null());
    EXPECT_EQ(loaded["documents"]["notes"], "[1]");
    EXPECT_TRUE(loaded["documents"]["reminderLog"].is_null());
}

// Brings the queue into a known state: one write is held in flight while four more wait, three of
// them for the same document. Then the gate opens and the worker drains the queue.
TEST_F(document_store, the_newest_waiting_write_wins_and_every_caller_learns_its_result) {
    // Guards both lists, since the tasks run on another thread than the test.
    std::mutex mutex;
    std::vector<std::string> landed; // texts in the order they reached the disk
    auto calls = system_file_calls();
    // Notes the text and then really writes it, so the list shows which writes ran and in what
    // order.
    calls.write = [&](int fd, const void* data, std::size_t size) {
        std::lock_guard lock(mutex);
        landed.emplace_back(static_cast<const char*>(data), size);
        return ::write(fd, data, size);
    };
    document_folder documents(folder.string(), calls);
    disk_worker worker;
    std::promise<void> gate, started;
    auto opened = gate.get_future().share();

    std::vector<std::pair<std::string, json>> answers;
    const auto write = [&](const std::string& name, const std::string& text, bool wait = false) {
        // Waiting tasks with the same key replace one another. With the document name in it, a
        // write of plans leaves those of notes alone.
        worker.post({"document:" + name,
                     [&, name, text, wait]() -> task_result {
                         if (wait) {
                             started.set_value();
                             opened.wait();
                         }
                         auto written = documents.write(name, text);
                         return json(written.ok() ? written.value() : 0);
                     }},
                    [&, text](const task_result& outcome) {
                        // Stores the caller's own text beside the result it was given: "[22]" has
                        // 4 bytes but is told 6, the size of "[4444]" that ran in its place.
                        std::lock_guard lock(mutex);
                        answers.emplace_back(text, outcome.value());
                    });
    };

    write("notes", "[1]", /*wait=*/true); // stays in flight until the gate opens
    // Without this wait the first write might still be queued and be replaced by the later ones.
    started.get_future().wait();
    write("notes", "[22]");
    write("plans", "[]");
    write("notes", "[333]");
    write("notes", "[4444]");
    gate.set_value();
    // Needed before the lists are read without the lock, and before the locals that the tasks
    // refer to go away.
    worker.wait_idle();

    // The write in flight finishes; of the waiting ones only the newest runs,
    // in the place of the first waiting one, and answers all three callers.
    EXPECT_EQ(landed, (std::vector<std::string>{"[1]", "[4444]", "[]"}));
    EXPECT_EQ(slurp(folder / "notes.json"), "[4444]");
    std::vector<std::pair<std::string, json>> expected = {
        {"[1]", 3}, {"[22]", 6}, {"[333]", 6}, {"[4444]", 6}, {"[]", 2}};
    EXPECT_EQ(answers, expected);
}

// An empty key turns merging off; under one shared key only the last of the waiting tasks would
// run.
TEST_F(document_store, tasks_without_a_key_all_run_in_order) {
    disk_worker worker;
    std::vector<int> ran;
    std::mutex mutex;
    // Keeps all five waiting together, which is the state in which tasks with a key would be
    // merged.
    worker.hold();
    for (int i = 0; i < 5; ++i)
        worker.post({"",
                     [&, i] {
                         std::lock_guard lock(mutex);
                         ran.push_back(i);
                         return task_result(json(i));
                     }},
                    [](const task_result&) {});
    worker.release();
    worker.wait_idle();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(document_store, a_document_is_kept_aside_before_it_is_overwritten) {
    // Without a file there is nothing to keep: a success without a name.
    auto none = documents.keep_aside("notes", start);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.value().has_value());

    ASSERT_TRUE(documents.write("notes", "[{\"broken\"").ok());
    const auto first = documents.keep_aside("notes", start);
    // The time alone would give both copies the same name, so the second has to get a different
    // one or it would overwrite the first.
    const auto second = documents.keep_aside("notes", start); // same millisecond
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(*first.value(), "notes.unreadable-2026-12-14T12-00-00-000Z.json");
    EXPECT_NE(*first.value(), *second.value());
    EXPECT_EQ(slurp(folder / *first.value()), "[{\"broken\"");
    // The document itself stays where it was until a write replaces it.
    EXPECT_EQ(slurp(folder / "notes.json"), "[{\"broken\"");
}

TEST_F(document_store, moving_in_backs_up_first_never_overwrites_and_happens_once) {
    // A file written by this version already is newer than the old store.
    ASSERT_TRUE(documents.write("plans", "[\"from the file\"]").ok());

    // Texts of the old store by document name; an empty text and null both mean that there is no
    // such document.
    const json old_store = {{"systemSettings", "{\"siteName\":\"x\"}"},
                            {"notes", "[{\"id\":\"n1\"}]"},
                            {"plans", "[\"from the old store\"]"},
                            {"todoList", ""},
                            {"reminderLog", nullptr}};
    const auto moved = call("documents_move_in", {{"documents", old_store}});
    EXPECT_EQ(moved["movedIn"], true);
    ASSERT_TRUE(moved["backup"].is_string());
    // The backup holds what the old store sent, so its version of plans is kept there although the
    // existing file wins in the folder.
    const auto backup = json::parse(store.read(moved["backup"].get<std::string>()).value());
    EXPECT_EQ(backup["notes"], json::parse("[{\"id\":\"n1\"}]"));
    EXPECT_EQ(backup["plans"], json::parse("[\"from the old store\"]"));

    EXPECT_EQ(slurp(folder / "notes.json"), "[{\"id\":\"n1\"}]");
    EXPECT_EQ(slurp(folder / "systemSettings.json"), "{\"siteName\":\"x\"}");
    EXPECT_EQ(slurp(folder / "plans.json"), "[\"from the file\"]");
    EXPECT_FALSE(fs::exists(folder / "todoList.json")); // empty text: absent
    EXPECT_FALSE(fs::exists(folder / "reminderLog.json"));
    // Marks the move as done; a later move then changes nothing.
    EXPECT_TRUE(fs::exists(folder / ".moved-in"));

    // Again: nothing changes.
    const auto again =
        call("documents_move_in", {{"documents", {{"notes", "[]"}, {"todoList", "[1]"}}}});
    // No second backup is made either, hence the null.
    EXPECT_EQ(again, (json{{"movedIn", true}, {"backup", nullptr}}));
    EXPECT_EQ(slurp(folder / "notes.json"), "[{\"id\":\"n1\"}]");
    EXPECT_FALSE(fs::exists(folder / "todoList.json"));
    EXPECT_EQ(call("documents_load", json::object())["movedIn"], true);

    // No documents, an unknown name and a value that is not a text. They are refused even though
    // the move is already done, so the arguments are checked in any case.
    for (const char* args :
         {R"({})", R"({"documents":{"secrets":"x"}})", R"({"documents":{"notes":5}})"}) {
        SCOPED_TRACE(args);
        EXPECT_FALSE(
            vesk::bridge::handle_message(
                json{{"cmd", "documents_move_in"}, {"args", json::parse(args)}}.dump(), actions)
                .ok());
    }
}

TEST_F(document_store, a_backup_of_the_own_files_skips_an_unchanged_set) {
    ASSERT_TRUE(documents.write("notes", "[{\"id\":\"n1\"}]").ok());
    ASSERT_TRUE(documents.write("todoList", "[1,2]").ok());
    ASSERT_TRUE(documents.write("reminderLog", "[\"not backed up\"]").ok());
    ASSERT_TRUE(documents.write("trash", R"({"items":[],"deletions":[]})").ok());

    // Without a documents argument the backup is made from the files in the folder.
    const auto first = call("backup_create", json::object());
    EXPECT_EQ(first["written"], true);
    EXPECT_EQ(first["backup"]["cards"], 2);
    const auto text = json::parse(store.read(first["backup"]["name"].get<std::string>()).value());
    // The reminder log is left out of backups, while the trash goes in.
    EXPECT_FALSE(text.contains("reminderLog"));
    EXPECT_EQ(text["trash"], json::parse(R"({"items":[],"deletions":[]})"));

    // Nothing changed since the last backup, so no file is written and the answer names the
    // existing one.
    const auto same = call("backup_create", json::object());
    EXPECT_EQ(same["written"], false);
    EXPECT_EQ(same["backup"]["name"], first["backup"]["name"]);

    // One changed document is enough to make the set differ.
    ASSERT_TRUE(documents.write("notes", "[]").ok());
    EXPECT_EQ(call("backup_create", json::object())["written"], true);
}

TEST_F(document_store, storage_info_counts_documents_and_backups_apart) {
    // Only the size counts here, so the text need not be a usable document.
    ASSERT_TRUE(documents.write("notes", std::string(1000, ' ')).ok());
    const auto figures = call("storage_info", json::object());
    EXPECT_EQ(figures["dataBytes"], 1000);
    EXPECT_EQ(figures["backupBytes"], 0);
    // The disk's figures depend on the machine, so just their relation is checked: a total above
    // zero and no more free than that.
    EXPECT_GT(figures["totalBytes"].get<std::uint64_t>(), 0u);
    EXPECT_LE(figures["freeBytes"].get<std::uint64_t>(),
              figures["totalBytes"].get<std::uint64_t>());
}
