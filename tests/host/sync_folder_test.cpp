// Sync through the bridge to a folder target: create-only and conditional
// writes, listings without leftovers, large texts, links never followed,
// error codes; and where passwords are kept.
#include "bridge/command_dispatch.hpp"
#include "documents/text_downloads.hpp"
#include "sync/folder_transport.hpp"
#include "sync/sync_errors.hpp"
#include "sync/sync_service.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

using namespace vesk::sync;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A keyring that is there (or not, like a session without a Secret Service).
class fake_keyring final : public keyring {
  public:
    // The flag decides whether lookup and store fail. clear ignores it and succeeds either way, so
    // forgetting a password works in a session without a keyring.
    explicit fake_keyring(bool available) : m_available(available) {}
    vesk::result<std::optional<std::string>> lookup(const std::string& url,
                                                    const std::string& user) override {
        if (!m_available)
            return vesk::make_error("no Secret Service");
        // An account without a stored password is a success holding nullopt, not an error, so a
        // caller can tell "nothing stored" from "no keyring here".
        const auto found = items.find({url, user});
        return found == items.end() ? std::optional<std::string>() : found->second;
    }
    vesk::noresult store(const std::string& url, const std::string& user,
                         const std::string& password) override {
        if (!m_available)
            return vesk::make_error("no Secret Service");
        // The key is the url exactly as the service passes it, which lets a test see which
        // spelling of the address was used. Storing again for the same pair overwrites.
        items[{url, user}] = password;
        return {};
    }
    vesk::noresult clear(const std::string& url, const std::string& user) override {
        // Erasing a key that is not there does nothing, so clear can be repeated.
        items.erase({url, user});
        return {};
    }
    // Public so that tests can inspect what was stored through the fixture's keys pointer.
    std::map<std::pair<std::string, std::string>, std::string> items;

  private:
    bool m_available;
};

// A WebDAV transport stand-in that only remembers how to get the password.
class password_probe final : public transport {
  public:
    explicit password_probe(password_fn password) : password(std::move(password)) {}
    vesk::result<std::vector<entry>> list(const std::string&) override {
        // The password is asked for on every list, not once at construction. A password forgotten
        // between two listings therefore turns the second one into an auth failure, which the
        // keyring test relies on.
        if (!password())
            return sync_error(failure::auth, "no password is known for this server");
        return std::vector<entry>{};
    }
    // read, write and remove answer empty successes without asking for the password, so a test of
    // password handling has to go through list.
    vesk::result<file_text> read(const std::string&) override { return file_text{}; }
    vesk::result<std::string> write(const write_request&) override { return std::string(); }
    vesk::noresult remove(const std::string&, const std::optional<std::string>&) override {
        return {};
    }
    password_fn password;
};

// Each test gets its own folder, service and fake keyring, and sends commands as JSON text through
// handle_message, the way the bridge receives them. Member order matters here: root, downloads and
// keys must be initialised before the members that use them.
class sync_folder : public ::testing::Test {
  protected:
    void SetUp() override {
        // Makes the folder but sets no target, so a test can also check what happens before one is
        // chosen. Most tests call use_folder first.
        fs::create_directories(target);
        actions.sync = &service;
    }
    void TearDown() override {
        std::error_code ec;
        // A test may have taken away the write permission, and without it remove_all could not
        // delete the files inside. The error_code form keeps a target that a test already removed
        // from throwing here.
        fs::permissions(target, fs::perms::owner_all, ec);
        fs::remove_all(root);
    }

    // Returns the raw answer, success or error, for tests that need the full error text. call and
    // fails build on it.
    vesk::bridge::command_answer run(const std::string& cmd, const json& args) {
        return vesk::bridge::handle_message(json{{"cmd", cmd}, {"args", args}}.dump(), actions);
    }
    json call(const std::string& cmd, const json& args) {
        const auto answer = run(cmd, args);
        EXPECT_TRUE(answer.ok()) << cmd << " " << args.dump() << ": " << answer.error();
        // The check above does not stop the test, so a failed command hands back null JSON instead
        // of reading the value of an error.
        return answer.ok() ? answer.value() : json();
    }
    // The code an expected failure rejects with.
    std::string fails(const std::string& cmd, const json& args) {
        const auto answer = run(cmd, args);
        EXPECT_FALSE(answer.ok()) << cmd << " " << args.dump() << " succeeded";
        // An unexpected success gives an empty code, so the caller's comparison fails too and
        // error() is not read on a successful answer.
        if (answer.ok())
            return "";
        // Errors read "code: message", so "no-target: no sync target is set" gives "no-target".
        // Without a colon, find returns npos and substr keeps the whole text.
        return answer.error().substr(0, answer.error().find(':'));
    }
    // Sets the target by command, so the argument checks run as well. The folder must exist by
    // then, or the command is refused with "format".
    void use_folder() { call("sync_target_set", {{"kind", "folder"}, {"path", target.string()}}); }
    static void put(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        // Binary mode writes the bytes as given, which matters where a test compares sizes. The
        // temporary stream closes at the end of the statement, so the file is complete when put
        // returns.
        std::ofstream(file, std::ios::binary) << text;
    }
    std::vector<std::string> names(const json& listed) const {
        std::vector<std::string> out;
        // Folders get a trailing slash, so one comparison checks both name and kind. Sorting below
        // makes the result independent of the order in which entries are listed.
        for (const auto& item : listed["entries"])
            out.push_back(item["name"].get<std::string>() + (item["dir"].get<bool>() ? "/" : ""));
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path root = vesk::test::fresh_test_folder("vesk-sync-test-");
    // The name is not ASCII on purpose of the checks: the path has to survive the trip through
    // JSON and back to the file system.
    fs::path target = root / "同步";
    // Declared before service, which holds its address, so it is built first and destroyed last.
    vesk::documents::text_downloads downloads;
    // Not owned; it points into the keyring handed to service. It has to stay above service:
    // declared below, its own initialiser would run later and reset the pointer to null.
    fake_keyring* keys = nullptr;
    // The first lambda runs at once and saves the raw pointer before ownership moves to the
    // service. The second is the factory for WebDAV transports; it returns the probe, so no test
    // here opens a network connection.
    sync_service service{[this] {
                             auto made = std::make_unique<fake_keyring>(true);
                             keys = made.get();
                             return made;
                         }(),
                         [](const webdav_target&, password_fn password) {
                             return std::make_unique<password_probe>(std::move(password));
                         },
                         &downloads};
    vesk::bridge::native_actions actions;
};

TEST_F(sync_folder, writes_are_create_only_or_conditional_and_leave_no_temporary_file) {
    use_folder();
    const std::string identity = R"({"format":1,"syncId":"s1","created":1})";
    const auto made =
        call("sync_write", {{"name", "vesk-sync.json"}, {"text", identity}, {"create", true}});
    // This tag belongs to vesk-sync.json. It is used again below as a tag that cannot fit the log
    // file.
    const std::string etag = made["etag"];
    EXPECT_FALSE(etag.empty());
    EXPECT_EQ(vesk::test::slurp(target / "vesk-sync.json"), identity);

    // Create-only never replaces.
    EXPECT_EQ(fails("sync_write", {{"name", "vesk-sync.json"}, {"text", "{}"}, {"create", true}}),
              "exists");
    EXPECT_EQ(vesk::test::slurp(target / "vesk-sync.json"), identity);

    // Parents are made; ifMatch replaces only the version it names.
    const std::string log = "devices/d1/log-0000000001.json";
    const std::string first = call("sync_write", {{"name", log}, {"text", "[1]"}})["etag"];
    // A tag taken from another file must count as a mismatch, and the log has to keep "[1]" for
    // the next conditional write to succeed.
    EXPECT_EQ(fails("sync_write", {{"name", log}, {"text", "[2]"}, {"ifMatch", etag}}), "changed");
    const std::string second =
        call("sync_write", {{"name", log}, {"text", "[2]"}, {"ifMatch", first}})["etag"];
    // Both texts are three bytes long, so a tag built from the size alone would not tell these
    // versions apart.
    EXPECT_NE(second, first);
    EXPECT_EQ(vesk::test::slurp(target / log), "[2]");
    // The tag a listing and a read give is the one the write answered.
    EXPECT_EQ(call("sync_read", {{"name", log}}), (json{{"text", "[2]"}, {"etag", second}}));
    EXPECT_EQ(call("sync_list", {{"dir", "devices/d1"}})["entries"][0]["etag"], second);
    // ifMatch on a file that is gone: changed, not a fresh file.
    EXPECT_EQ(
        fails("sync_write", {{"name", "devices/d1/gone.json"}, {"text", "x"}, {"ifMatch", first}}),
        "changed");
    EXPECT_FALSE(fs::exists(target / "devices/d1/gone.json"));

    // Reads the disk directly instead of using sync_list, which hides temporary names.
    // directory_iterator also returns dot files, so any leftover would show up here.
    EXPECT_EQ(vesk::test::file_names(target / "devices/d1"),
              std::vector<std::string>{"log-0000000001.json"});
    EXPECT_EQ(vesk::test::file_names(target),
              (std::vector<std::string>{"devices", "vesk-sync.json"}));
}

TEST_F(sync_folder, listing_reading_and_deleting) {
    use_folder();
    put(target / "vesk-sync.json", "{}");
    put(target / "devices/d1/device.json", "{\"d\":1}");
    // What file-sync tools leave and what no device writes.
    for (const char* other :
         {".syncthing.x.tmp", "x.part", "~lock", ".~lock.a#",
          "device.sync-conflict-20261214-120000-ABC.json", "名字.json", "a b.json"})
        put(target / other, "junk");
    // The name is well formed and the link leads to a readable file, so being a link is what must
    // keep it out of the listing.
    fs::create_symlink(target / "vesk-sync.json", target / "link.json");
    EXPECT_EQ(names(call("sync_list", {{"dir", ""}})),
              (std::vector<std::string>{"devices/", "vesk-sync.json"}));
    EXPECT_EQ(names(call("sync_list", {{"dir", "devices"}})), std::vector<std::string>{"d1/"});
    const auto listed = call("sync_list", {{"dir", "devices/d1"}});
    // The text {"d":1} is seven bytes long.
    EXPECT_EQ(listed["entries"][0]["size"], 7);

    EXPECT_EQ(fails("sync_list", {{"dir", "devices/d2"}}), "not-found");
    EXPECT_EQ(fails("sync_read", {{"name", "devices/d1/nothing.json"}}), "not-found");
    // A missing parent folder gives the same code as a missing file in a folder that exists.
    EXPECT_EQ(fails("sync_read", {{"name", "devices/d9/nothing.json"}}), "not-found");

    // The tag comes from the listing, not from a write, so the conditional delete below also shows
    // that a listed tag can be used as ifMatch.
    const std::string etag = listed["entries"][0]["etag"];
    // The quotes are part of the tag. On a mismatch the file has to stay, which the next line
    // checks.
    EXPECT_EQ(fails("sync_delete", {{"name", "devices/d1/device.json"}, {"ifMatch", "\"other\""}}),
              "changed");
    EXPECT_TRUE(fs::exists(target / "devices/d1/device.json"));
    call("sync_delete", {{"name", "devices/d1/device.json"}, {"ifMatch", etag}});
    EXPECT_FALSE(fs::exists(target / "devices/d1/device.json"));
    // Deleting what is not there is fine, also below a missing folder.
    call("sync_delete", {{"name", "devices/d1/device.json"}});
    call("sync_delete", {{"name", "devices/d7/device.json"}});
}

TEST_F(sync_folder, large_texts_travel_in_pieces_both_ways) {
    use_folder();
    std::string big;
    // Grows past 614400 bytes. Every round embeds the current length, which keeps rising, so a
    // lost, repeated or swapped piece changes the text and the final comparison fails.
    while (big.size() < (600u << 10))
        big += "笔记内容，第" + std::to_string(big.size()) + "段。";
    for (std::size_t at = 0; at < big.size();) {
        // A piece has to end between characters: the text is mostly three-byte UTF-8, and dumping
        // JSON throws on a string cut inside one.
        const std::size_t end = vesk::documents::piece_end(big, at, 100000);
        call("sync_upload", {{"upload", "u1"}, {"text", big.substr(at, end - at)}});
        // Continues at the end that was returned, not 100000 bytes further on, as a piece may be
        // shorter than the limit.
        at = end;
    }
    const auto written =
        call("sync_write", {{"name", "devices/d1/snapshot-0000000001.json"}, {"upload", "u1"}});
    EXPECT_EQ(vesk::test::slurp(target / "devices/d1/snapshot-0000000001.json"), big);
    // The upload is used up.
    EXPECT_EQ(fails("sync_write", {{"name", "x.json"}, {"upload", "u1"}}), "io");

    const auto read = call("sync_read", {{"name", "devices/d1/snapshot-0000000001.json"}});
    // A large text is not in the answer itself. The answer names a download to fetch in pieces,
    // along with the size in bytes and the same tag the write gave.
    EXPECT_FALSE(read.contains("text"));
    EXPECT_EQ(read["bytes"], big.size());
    EXPECT_EQ(read["etag"], written["etag"]);
    std::string whole;
    for (bool last = false; !last;) {
        auto piece = downloads.next(read["download"].get<std::string>(), 256u << 10);
        // ASSERT leaves the test on an error. With EXPECT the loop would go on to read a value
        // that is not there.
        ASSERT_TRUE(piece.ok());
        whole += piece.value().text;
        last = piece.value().last;
    }
    EXPECT_EQ(whole, big);
}

TEST_F(sync_folder, links_inside_the_target_are_never_followed) {
    const fs::path elsewhere = root / "elsewhere";
    put(elsewhere / "d1/device.json", "theirs");
    fs::create_directories(target);
    // Here the link is a folder in the middle of the path. Writing, reading and listing each have
    // to notice it on the way, not just look at the last part of the name.
    fs::create_directory_symlink(elsewhere, target / "devices");
    use_folder();
    EXPECT_EQ(fails("sync_write", {{"name", "devices/d1/device.json"}, {"text", "ours"}}),
              "refused");
    EXPECT_EQ(fails("sync_read", {{"name", "devices/d1/device.json"}}), "refused");
    EXPECT_EQ(fails("sync_list", {{"dir", "devices"}}), "refused");
    EXPECT_EQ(vesk::test::slurp(elsewhere / "d1/device.json"), "theirs");

    // A link as the file itself: read refuses, a write replaces the link, not its target.
    put(elsewhere / "secret.json", "theirs");
    fs::create_symlink(elsewhere / "secret.json", target / "vesk-sync.json");
    EXPECT_EQ(fails("sync_read", {{"name", "vesk-sync.json"}}), "refused");
    // The link counts as existing even though it is no regular file, so create-only leaves it
    // alone. The write without a condition below then takes its place.
    EXPECT_EQ(fails("sync_write", {{"name", "vesk-sync.json"}, {"text", "{}"}, {"create", true}}),
              "exists");
    call("sync_write", {{"name", "vesk-sync.json"}, {"text", "{}"}});
    EXPECT_EQ(vesk::test::slurp(elsewhere / "secret.json"), "theirs");
    // is_symlink looks at the name itself. Reading the text would go through a link and could not
    // show whether it had been replaced.
    EXPECT_FALSE(fs::is_symlink(target / "vesk-sync.json"));
}

TEST_F(sync_folder, arguments_and_targets_that_cannot_work_are_refused_by_code) {
    // Has to come before use_folder, while no target is set.
    EXPECT_EQ(fails("sync_list", {{"dir", ""}}), "no-target");
    // Both paths are absolute and well formed. What is refused is the state on disk: nothing there
    // in the first case, a plain file in the second.
    EXPECT_EQ(fails("sync_target_set", {{"kind", "folder"}, {"path", (root / "none").string()}}),
              "format");
    put(root / "file", "x");
    EXPECT_EQ(fails("sync_target_set", {{"kind", "folder"}, {"path", (root / "file").string()}}),
              "format");
    use_folder();
    // The list covers climbing out, an absolute path, four segments, a leading dot, an empty name
    // and a number instead of a string. A wrong JSON type gets the same code as a bad name.
    for (const json& name : {json("../x.json"), json("/etc/passwd"), json("a/b/c/d.json"),
                             json(".hidden"), json(""), json(7)}) {
        EXPECT_EQ(fails("sync_read", {{"name", name}}), "bad-name") << name;
        EXPECT_EQ(fails("sync_write", {{"name", name}, {"text", "x"}}), "bad-name") << name;
        EXPECT_EQ(fails("sync_delete", {{"name", name}}), "bad-name") << name;
    }
    EXPECT_EQ(fails("sync_list", {{"dir", ".."}}), "bad-name");
    // create asks for no file and ifMatch for a certain version of one, so the two contradict each
    // other. The name is fine, hence "io" and not "bad-name".
    EXPECT_EQ(fails("sync_write",
                    {{"name", "a.json"}, {"text", "x"}, {"create", true}, {"ifMatch", "\"e\""}}),
              "io");
    // The folder went away (an unplugged stick): not a target any more.
    fs::remove_all(target);
    EXPECT_EQ(fails("sync_list", {{"dir", ""}}), "format");
    EXPECT_EQ(fails("sync_write", {{"name", "a.json"}, {"text", "x"}}), "format");
    // A write makes missing parents inside the target but must not bring back the target itself,
    // or data would land in an empty mount point.
    EXPECT_FALSE(fs::exists(target));
    call("sync_target_set", {{"kind", "none"}});
    EXPECT_EQ(fails("sync_list", {{"dir", ""}}), "no-target");
}

TEST_F(sync_folder, once_the_app_closes_waiting_calls_end_at_once) {
    use_folder();
    // The target stays set, so shutdown alone is what turns both calls into "offline".
    service.shutdown();
    EXPECT_EQ(fails("sync_list", {{"dir", ""}}), "offline");
    EXPECT_EQ(fails("sync_write", {{"name", "a.json"}, {"text", "x"}}), "offline");
    EXPECT_FALSE(fs::exists(target / "a.json"));
}

TEST_F(sync_folder, a_read_only_folder_refuses_and_keeps_what_it_had) {
    // Root is not held back by permission bits, so the write below would succeed and the test
    // would fail for no reason.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    put(target / "vesk-sync.json", "{}");
    use_folder();
    // The file itself stays writable; only the folder is locked. An overwrite in place would get
    // through, so "refused" shows that a write needs to create or replace an entry in the folder.
    // TearDown gives the permissions back.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(fails("sync_write", {{"name", "vesk-sync.json"}, {"text", "[]"}}), "refused");
    EXPECT_EQ(vesk::test::slurp(target / "vesk-sync.json"), "{}");
}

TEST_F(sync_folder, passwords_go_to_the_keyring_or_stay_for_this_run) {
    // No trailing slash here, while the target below has one. Both have to lead to the same stored
    // password.
    const json account{{"url", "https://dav.example.com/dav"}, {"user", "u"}};
    const std::string secret = "密码-correct horse";
    auto with_password = account;
    with_password["password"] = secret;
    EXPECT_EQ(call("sync_password_state", account),
              (json{{"known", false}, {"where", nullptr}, {"keyringAvailable", true}}));
    const auto stored = call("sync_password_set", with_password);
    EXPECT_EQ(stored, (json{{"where", "keyring"}}));
    // Kept under the normalised address, as the target is.
    EXPECT_EQ(keys->items.at({"https://dav.example.com/dav/", "u"}), secret);
    EXPECT_EQ(call("sync_password_state", account),
              (json{{"known", true}, {"where", "keyring"}, {"keyringAvailable", true}}));

    // The target's requests get it.
    call("sync_target_set",
         {{"kind", "webdav"}, {"url", "https://dav.example.com/dav/"}, {"user", "u"}});
    // Succeeds only if the probe's callback returns a password, which shows that the stored one
    // reaches the transport.
    call("sync_list", {{"dir", ""}});
    // Uses the address without the slash, so forgetting has to normalise it just as storing did.
    call("sync_password_forget", account);
    EXPECT_TRUE(keys->items.empty());
    EXPECT_EQ(fails("sync_list", {{"dir", ""}}), "auth");

    // A bad account is refused without repeating anything given.
    auto bad = with_password;
    bad["url"] = "ftp://x/";
    // run is used instead of fails because the whole message has to be searched for the password,
    // not just the code.
    const auto refused = run("sync_password_set", bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().find(secret), std::string::npos);
    EXPECT_EQ(fails("sync_password_set", account), "format"); // no password
}

TEST(sync_passwords, without_a_keyring_they_stay_for_this_run_only) {
    vesk::documents::text_downloads downloads;
    // The null factory is enough because no target is set in this test, so no transport is needed.
    sync_service service(std::make_unique<fake_keyring>(false), nullptr, &downloads);
    vesk::bridge::native_actions actions;
    actions.sync = &service;
    const auto run = [&](const std::string& cmd, const json& args) {
        const auto answer =
            vesk::bridge::handle_message(json{{"cmd", cmd}, {"args", args}}.dump(), actions);
        EXPECT_TRUE(answer.ok()) << answer.error();
        return answer.ok() ? answer.value() : json();
    };
    const json account{{"url", "http://127.0.0.1:8080/dav/"}, {"user", "u"}};
    auto with_password = account;
    with_password["password"] = "p";
    // The fake keyring refuses to store, yet the command succeeds: the answer "session" tells the
    // page that the password is held for this run.
    EXPECT_EQ(run("sync_password_set", with_password), (json{{"where", "session"}}));
    EXPECT_EQ(run("sync_password_state", account),
              (json{{"known", true}, {"where", "session"}, {"keyringAvailable", false}}));
    run("sync_password_forget", account);
    EXPECT_EQ(run("sync_password_state", account),
              (json{{"known", false}, {"where", nullptr}, {"keyringAvailable", false}}));
}

} // namespace
