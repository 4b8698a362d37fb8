/*
 * Puts real files into a temporary folder and checks which of them count as backups, how they are
 * ordered and what is read from them. The text comes from compose_backup through backup_text, and
 * put stores it under a name whose time is chosen separately, so name and content can disagree.
 * The store under test gets a clock fixed at start, which decides what counts as lying in the
 * future. Reading is checked at three levels: scan_backup on text, read_regular_file on a path,
 * and backup_store on the whole folder.
 */
#include "backup/backup_file.hpp"
#include "backup/backup_names.hpp"
#include "backup/backup_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace vesk::backup;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t day = 86'400'000;
constexpr std::int64_t minute = 60'000;
constexpr std::int64_t start = 1797249600000; // 2026-12-14T12:00:00Z

// Gives each test its own folder, named after the process and the test, so tests running in
// parallel do not see each other's files.
class backup_files : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("vesk-backup-file-test-" + std::to_string(::getpid()) + "-" + info->name());
        // Clears what an aborted run with the same process id may have left; a stray backup would
        // change the lists compared below.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Each call builds a new store over the same folder, so nothing is carried over in memory
    // between two calls. Its clock stands still at start, and its days are UTC days, found by
    // dividing milliseconds by the length of a day.
    backup_store store() const {
        return backup_store(folder.string(),
                            {[] { return start; }, [](std::int64_t ms) { return ms / day; }});
    }

    // The name's time is independent of the time inside the text. The stream is a temporary, so
    // the file is flushed and closed at the end of its statement, before a test reads it.
    std::string put(std::int64_t name_time, const std::string& text) const {
        const std::string name = backup_file_name(name_time);
        std::ofstream(folder / name, std::ios::binary) << text;
        return name;
    }

    fs::path folder;
};

// Composes a backup with the given number of cards and an empty notes list; the other documents
// stay unset. With cards = 3 the list is [{"id":0},{"id":1},{"id":2}]; with 0 it is [].
std::string backup_text(std::int64_t written, int cards) {
    snapshot s;
    std::string list = "[";
    for (int i = 0; i < cards; ++i)
        list += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + "}";
    s.todo_list = list + "]";
    s.notes = "[]";
    return compose_backup(s, written);
}

} // namespace

TEST(backup_scan, counts_the_documents_and_reads_the_header_time) {
    struct case_t {
        const char* what;
        std::string text;
        bool ok;
        std::optional<std::int64_t> written;
        std::optional<std::size_t> cards;
    };
    const std::string good = backup_text(start, 3);
    // The last two columns are compared only for rows that scan successfully. A missing time is no
    // failure, whereas a missing header or a section of the wrong type refuses the whole text.
    const case_t cases[] = {
        {"a whole backup", good, true, start, 3},
        {"an older backup without a time",
         "{\"backup\":{\"format\":1,\"cards\":1},\n\"todoList\":[{}]\n}", true, std::nullopt, 1},
        // The header's counts are not believed: the list is counted
        {"a lying header", "{\"backup\":{\"format\":1,\"cards\":999999},\n\"todoList\":[1,2]\n}",
         true, std::nullopt, 2},
        {"a torn file", good.substr(0, good.size() / 2), false, std::nullopt, std::nullopt},
        {"not JSON", "passwd:x:0:0", false, std::nullopt, std::nullopt},
        {"no header", "{\"todoList\":[]}", false, std::nullopt, std::nullopt},
        {"a list", "[1,2]", false, std::nullopt, std::nullopt},
        {"cards that are no list", "{\"backup\":{},\"todoList\":{\"a\":1}}", false, std::nullopt,
         std::nullopt},
        {"settings that are a list", "{\"backup\":{},\"systemSettings\":[]}", false, std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto scanned = scan_backup(c.text);
        // An assertion rather than an expectation, because value() is called below for the rows
        // that should succeed.
        ASSERT_EQ(scanned.ok(), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(scanned.value().written_ms, c.written);
        EXPECT_EQ(scanned.value().cards, c.cards);
    }
}

TEST_F(backup_files, only_regular_files_of_a_sane_size_are_read) {
    const std::string good = backup_text(start, 1);
    const std::string name = put(start, good);
    // Shows that the plain file is readable first, so the refusals below come from the kind of
    // file or its size, not from the folder.
    ASSERT_TRUE(read_regular_file((folder / name).string()).ok());
    EXPECT_EQ(read_regular_file((folder / name).string()).value(), good);

    // A symbolic link, even to a readable file
    fs::create_symlink(folder / name, folder / "link.json");
    EXPECT_FALSE(read_regular_file((folder / "link.json").string()).ok());
    // A pipe nobody writes to: refused at once instead of waiting for a writer
    ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);
    EXPECT_FALSE(read_regular_file((folder / "pipe.json").string()).ok());
    // A directory
    fs::create_directory(folder / "dir.json");
    EXPECT_FALSE(read_regular_file((folder / "dir.json").string()).ok());
    // Above the limit, refused by its size
    EXPECT_FALSE(read_regular_file((folder / name).string(), good.size() - 1).ok());
    // The limit is inclusive: a file of exactly good.size() bytes passes, while a limit one byte
    // lower refuses it.
    EXPECT_TRUE(read_regular_file((folder / name).string(), good.size()).ok());
    EXPECT_FALSE(read_regular_file((folder / "missing.json").string()).ok());
}

TEST_F(backup_files, the_list_and_a_read_skip_what_cannot_be_restored) {
    const std::string good = put(start - day, backup_text(start - day, 2));
    // Named like backups, newer than the good one
    const std::string torn_text = backup_text(start, 5);
    // Cutting the last 10 characters removes the closing brace, so the text is no longer complete
    // JSON although the name is valid.
    const std::string torn = put(start, torn_text.substr(0, torn_text.size() - 10));
    // The offsets of one, two and three seconds give each bad file a valid name of its own, so a
    // refusal cannot be blamed on the name.
    const std::string link = backup_file_name(start + 1000);
    fs::create_symlink("/etc/passwd", folder / link);
    const std::string pipe = backup_file_name(start + 2000);
    ASSERT_EQ(::mkfifo((folder / pipe).c_str(), 0600), 0);
    const std::string big = backup_file_name(start + 3000);
    std::ofstream(folder / big) << "{";
    // Extends the file to one byte past the limit without building that much text in memory.
    fs::resize_file(folder / big, max_backup_size + 1);

    auto backups = store();
    const auto listed = backups.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, good);
    EXPECT_EQ(listed[0].cards, 2u);
    // list() leaves these out quietly, but read() takes a name directly and therefore has to
    // refuse them by itself.
    for (const auto& name : {torn, link, pipe, big}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(backups.read(name).ok());
    }
    EXPECT_TRUE(backups.read(good).ok());
}

TEST_F(backup_files, backups_are_ordered_by_the_time_written_inside_not_by_name) {
    // A file named a year ahead (a clock once set wrong, or a copy) holding old data
    const std::string ahead = put(start + 365 * day, backup_text(start - 2 * day, 1));
    const std::string newest = put(start - day, backup_text(start - day, 2));
    const auto listed = store().list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, newest);
    EXPECT_EQ(listed[0].time_ms, start - day);
    EXPECT_EQ(listed[1].name, ahead);
    EXPECT_EQ(listed[1].time_ms, start - 2 * day);
}

TEST_F(backup_files, backups_written_while_the_clock_was_ahead_come_last) {
    // Written, header and all, while the clock said a year later; then the
    // clock was put right and two backups were made.
    const std::string ahead = put(start + 365 * day, backup_text(start + 365 * day, 1));
    // A second file from the future shows that the group at the end has an order of its own,
    // newest first: day 366 comes before day 365.
    const std::string ahead_later = put(start + 366 * day, backup_text(start + 366 * day, 4));
    const std::string older = put(start - 2 * day, backup_text(start - 2 * day, 2));
    const std::string newest = put(start - minute, backup_text(start - minute, 3));
    // A few minutes ahead is a clock nudged back after the write, not one set wrong.
    const std::string nudged = put(start + 5 * minute, backup_text(start + 5 * minute, 5));
    std::vector<std::string> order;
    for (const auto& b : store().list())
        order.push_back(b.name);
    // Seen from start, the times are +5 minutes, -1 minute and -2 days, then +366 and +365 days.
    // The small lead is sorted as dated; the two large ones go behind every backup with a
    // believable time.
    EXPECT_EQ(order, (std::vector<std::string>{nudged, newest, older, ahead_later, ahead}));
}

TEST_F(backup_files, a_new_backup_writes_its_time_in_its_header) {
    auto backups = store();
    snapshot s;
    // Only notes is set, so the backup is made from a snapshot whose other documents are absent.
    s.notes = "[{\"id\":\"a\"}]";
    const auto made = backups.create(s);
    ASSERT_TRUE(made.ok()) << made.error().message;
    const auto text = backups.read(made.value().backup.name);
    ASSERT_TRUE(text.ok());
    // The header has to carry the store's clock, which is fixed at start, and not the real time of
    // the test run.
    EXPECT_EQ(scan_backup(text.value()).value().written_ms, start);
    EXPECT_EQ(made.value().backup.notes, 1u);
    // The same data again is not written twice
    EXPECT_FALSE(backups.create(s).value().written);
}
