// The GTK-free rules of sync: names, targets, error codes, Retry-After and
// WebDAV listings.
#include "sync/propfind.hpp"
#include "sync/sync_errors.hpp"
#include "sync/sync_names.hpp"
#include "sync/sync_target.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>

using namespace vesk::sync;
using nlohmann::json;

// The table pins the rule: up to three segments joined by single slashes, each made of ASCII
// letters, digits, dots, underscores and dashes. A leading dot or dash is refused, which also
// rules out "." and "..".
TEST(sync_names, only_the_names_a_device_writes_pass) {
    const std::string longest(128, 'a');
    const struct {
        const char* name;
        bool valid;
    } rows[] = {
        {"vesk-sync.json", true},
        {"devices/d1/log-0000000001.json", true},
        {"devices/d1/snapshot-0000000002.json", true},
        {"A9._-x", true},
        {"a/b/c/d", false}, // four segments
        {"", false},
        {"/vesk-sync.json", false},
        {"devices/", false},
        {"devices//x", false},
        {"../x", false},
        {"a/../b", false},
        {"./a", false},
        {".hidden", false},
        {"-dash", false},
        {"a b", false},
        {"a\\b", false},
        {"笔记.json", false},
        {"a\nb", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(is_valid_name(row.name), row.valid) << row.name;
    // The limit is inclusive: 128 characters pass and 129 do not.
    EXPECT_TRUE(is_valid_name(longest));
    EXPECT_FALSE(is_valid_name(longest + "a"));
    // The empty string is refused as a file name but accepted as a folder, where it stands for the
    // top of the target. "/" is not another way to write it.
    EXPECT_TRUE(is_valid_dir(""));
    EXPECT_TRUE(is_valid_dir("devices/d1"));
    EXPECT_FALSE(is_valid_dir("/"));
}

TEST(sync_names, leftovers_of_file_sync_tools_are_never_listed) {
    // Several of these, such as "x.part" or the sync-conflict name, consist of permitted
    // characters, so the name rule alone would let them through. The ending is matched without
    // regard to case, as ".TMP" shows.
    const char* ignored[] = {
        "log-1.json.tmp",
        "log-1.json.TMP",
        "x.part",
        "x.partial",
        "~x.json",
        ".~lock.x.json#",
        ".syncthing.x.tmp",
        "x.json~",
        ".DS_Store",
        ".stfolder",
        "device.sync-conflict-20261214-120000-ABCDEFG.json",
        "x.crdownload",
        "x.swp",
        ".vesk-12-0.tmp",
    };
    for (const char* name : ignored)
        EXPECT_TRUE(is_ignored_entry(name)) << name;
    // Folder names are here too, since the same filter has to let "devices" and "d1" through in a
    // listing.
    const char* kept[] = {"vesk-sync.json", "log-0000000001.json", "devices", "snapshot-9.json",
                          "d1"};
    for (const char* name : kept)
        EXPECT_FALSE(is_ignored_entry(name)) << name;
}

TEST(sync_target, arguments_are_checked_and_addresses_normalised) {
    // A failed parse is reported and then replaced by a default target, so the comparisons below
    // can go on without reading the value of an error.
    const auto ok = [](const json& args) {
        auto parsed = parse_target(args);
        EXPECT_TRUE(parsed.ok()) << args.dump() << ": "
                                 << (parsed.ok() ? "" : parsed.error().message);
        return parsed.ok() ? parsed.value() : target{};
    };
    // The default target equals "none", so this comparison would also hold after a failed parse.
    // The check inside ok is what catches that case.
    EXPECT_EQ(ok({{"kind", "none"}}), target{});
    EXPECT_EQ(ok({{"kind", "folder"}, {"path", "/home/u/同步"}}),
              target{folder_target{"/home/u/同步"}});
    // The scheme becomes lower case and a slash is added at the end. That gives one spelling for
    // each address, whether or not the user typed the slash.
    EXPECT_EQ(ok({{"kind", "webdav"}, {"url", "HTTPS://dav.example.com/dav/vesk"}, {"user", "u"}}),
              (target{webdav_target{"https://dav.example.com/dav/vesk/", "u"}}));
    // The port is kept and an empty path becomes "/". An @ in the user name is allowed, unlike the
    // colon refused below.
    EXPECT_EQ(ok({{"kind", "webdav"}, {"url", "http://127.0.0.1:8080"}, {"user", "u@x.cn"}}),
              (target{webdav_target{"http://127.0.0.1:8080/", "u@x.cn"}}));

    // The webdav rows differ from a good target in one point: the scheme, a missing host, a
    // password in the address, a query, a space, or a user that is empty, missing or contains a
    // colon.
    const json refused[] = {
        json::object(),
        {{"kind", "ftp"}},
        {{"kind", "folder"}},
        {{"kind", "folder"}, {"path", "relative/dir"}},
        {{"kind", "folder"}, {"path", ""}},
        {{"kind", "webdav"}, {"url", "ftp://x/"}, {"user", "u"}},
        {{"kind", "webdav"}, {"url", "https:///nohost"}, {"user", "u"}},
        {{"kind", "webdav"}, {"url", "https://u:secret@x/"}, {"user", "u"}},
        {{"kind", "webdav"}, {"url", "https://x/dav?a=1"}, {"user", "u"}},
        {{"kind", "webdav"}, {"url", "https://x/da v"}, {"user", "u"}},
        {{"kind", "webdav"}, {"url", "https://x/"}, {"user", ""}},
        {{"kind", "webdav"}, {"url", "https://x/"}, {"user", "a:b"}},
        {{"kind", "webdav"}, {"url", "https://x/"}},
    };
    for (const auto& args : refused) {
        const auto parsed = parse_target(args);
        // ASSERT, because the lines below read the error, which exists only when parsing failed.
        ASSERT_FALSE(parsed.ok()) << args.dump();
        EXPECT_EQ(failure_of(parsed.error()), failure::format) << parsed.error().message;
        // A password that came in the address is never repeated.
        EXPECT_EQ(parsed.error().message.find("secret"), std::string::npos);
    }
}

TEST(sync_errors, statuses_errnos_and_connection_failures_map_to_codes) {
    // The kind of request matters as well as the status: 412 means "exists" for a create-only
    // write but "changed" for a conditional one, and 409 on a listing counts as "not-found".
    // Statuses without a meaning of their own, such as 500 and 400, become "io".
    const struct {
        unsigned status;
        request_kind kind;
        const char* code;
    } statuses[] = {
        {401, request_kind::read, "auth"},
        {403, request_kind::write, "refused"},
        {404, request_kind::read, "not-found"},
        {404, request_kind::list, "not-found"},
        {409, request_kind::list, "not-found"},
        {412, request_kind::write_create, "exists"},
        {412, request_kind::write_if_match, "changed"},
        {507, request_kind::write, "full"},
        {429, request_kind::read, "busy"},
        {503, request_kind::list, "busy"},
        {500, request_kind::read, "io"},
        {400, request_kind::write, "io"},
    };
    for (const auto& row : statuses)
        EXPECT_EQ(code_name(failure_of_status(row.status, row.kind)), row.code) << row.status;

    // A used-up quota counts as a full disk. ELOOP is what Linux gives when a link is opened with
    // O_NOFOLLOW, so a link ends as "refused", the same as missing rights.
    const struct {
        int errno_code;
        const char* code;
    } errnos[] = {{ENOENT, "not-found"}, {EEXIST, "exists"},    {ENOSPC, "full"},
                  {EDQUOT, "full"},      {EACCES, "refused"},   {EROFS, "refused"},
                  {ELOOP, "refused"},    {ENOTCONN, "offline"}, {EIO, "io"}};
    for (const auto& row : errnos)
        EXPECT_EQ(code_name(failure_of_errno(row.errno_code)), row.code) << row.errno_code;

    EXPECT_EQ(failure_of_connection(connection_failure::refused), failure::offline);
    EXPECT_EQ(failure_of_connection(connection_failure::timeout), failure::offline);
    EXPECT_EQ(failure_of_connection(connection_failure::name_not_resolved), failure::offline);
    // A TLS failure is not "offline": the server was reached, but the connection could not be set
    // up.
    EXPECT_EQ(failure_of_connection(connection_failure::tls), failure::io);

    const auto error = sync_error(failure::no_target, "no sync target is set");
    // The code stands in front of the text, joined by a colon and a space. The folder tests cut it
    // off again at that colon.
    EXPECT_EQ(error.message, "no-target: no sync target is set");
    EXPECT_EQ(failure_of(error), failure::no_target);
    // The text begins with the word of a real code, but no colon follows it, so it must not be
    // read as "busy". Errors without a code fall back to "io".
    EXPECT_EQ(failure_of(vesk::make_error("busy but not a code")), failure::io);
}

// The result is a wait in milliseconds from now. Zero means the server allows a retry at once,
// while nullopt means the header said nothing usable.
TEST(sync_errors, retry_after_in_seconds_or_as_a_date) {
    // Milliseconds since the epoch. The dates in the table are measured against it: 08:50:37 is 60
    // seconds after 08:49:37 and gives 60000.
    constexpr std::int64_t now = 784111777000; // Sun, 06 Nov 1994 08:49:37 GMT
    // The dates come in the three forms HTTP knows. A time already past gives 0, not a negative
    // wait. The twenty-digit number does not fit in 64 bits and still has to end at the cap of one
    // day, 86400000, instead of overflowing.
    const struct {
        const char* header;
        std::optional<std::int64_t> ms;
    } rows[] = {
        {"120", 120000},
        {" 0 ", 0},
        {"Sun, 06 Nov 1994 08:50:37 GMT", 60000},
        {"Sunday, 06-Nov-94 08:49:47 GMT", 10000},
        {"Sun Nov  6 08:49:57 1994", 20000},
        {"Sun, 06 Nov 1994 08:00:00 GMT", 0}, // in the past
        {"99999999999999999999", 86400000},   // capped at a day
        {"1000000", 86400000},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"12s", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(retry_after_ms(row.header, now), row.ms) << row.header;
}

TEST(webdav_listing, a_multistatus_gives_the_entries_directly_inside) {
    // As Apache's mod_dav_fs answers, with an absolute URL, escapes, a
    // missing property and a leftover of a file-sync tool.
    const std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:" xmlns:ns0="DAV:">
<D:response><D:href>/dav/my%20vesk/devices/</D:href>
 <D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype><D:getetag>"dir"</D:getetag></D:prop>
 <D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
<D:response><D:href>http://127.0.0.1:8080/dav/my%20vesk/devices/d1/</D:href>
 <D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>
 <D:status>HTTP/1.1 200 OK</D:status></D:propstat>
 <D:propstat><D:prop><D:getcontentlength/></D:prop><D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>
<D:response><D:href>/dav/my%20vesk/devices/d%31.json</D:href>
 <D:propstat><D:prop><D:resourcetype/><D:getcontentlength> 42 </D:getcontentlength>
 <D:getetag>W/"2a-5f"</D:getetag></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
<D:response><D:href>/dav/my%20vesk/devices/d1.json.part</D:href>
 <D:propstat><D:prop><D:resourcetype/><D:getcontentlength>3</D:getcontentlength></D:prop>
 <D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
<D:response><D:href>/dav/my%20vesk/devices/d1/deeper.json</D:href>
 <D:propstat><D:prop><D:resourcetype/></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
<D:response><D:href>/elsewhere/x.json</D:href>
 <D:propstat><D:prop><D:resourcetype/></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
</D:multistatus>)";
    const auto parsed = parse_multistatus(xml);
    // One response carries an empty length under a 404 status. That is how a server reports a
    // property it lacks, and it must not fail the whole listing.
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    // The folder is given decoded, with a real space, while the hrefs say %20, so both sides have
    // to be compared after decoding.
    const auto entries = entries_inside("/dav/my vesk/devices/", parsed.value());
    // Two of the six responses remain. The folder itself, the ".part" leftover, the file one level
    // deeper and the path outside the folder are dropped.
    ASSERT_EQ(entries.size(), 2u);
    // This href was an absolute URL ending in a slash. Neither the host nor the slash may end up
    // in the name.
    EXPECT_EQ(entries[0].name, "d1");
    EXPECT_TRUE(entries[0].dir);
    // The href said "d%31.json", and %31 is the digit 1.
    EXPECT_EQ(entries[1].name, "d1.json");
    EXPECT_FALSE(entries[1].dir);
    // The server wrote the length with spaces around it, which must not make it unreadable.
    EXPECT_EQ(entries[1].size, 42u);
    EXPECT_EQ(entries[1].etag, "W/\"2a-5f\"");
    // The page gets the tag without the weak marker W/, but with its quotes. A strong tag passes
    // unchanged.
    EXPECT_EQ(page_etag(entries[1].etag), "\"2a-5f\"");
    EXPECT_EQ(page_etag("\"strong\""), "\"strong\"");
    // Without the trailing slash, the same.
    EXPECT_EQ(entries_inside("/dav/my vesk/devices", parsed.value()).size(), 2u);
}

TEST(webdav_listing, what_is_no_multistatus_is_an_io_error) {
    // The login page is well-formed XML, so parsing without an error is not enough: the root
    // element and its namespace have to be checked too.
    const char* bodies[] = {
        "",
        "<html><body>Login</body></html>",
        "<multistatus/>", // not in the DAV: namespace
        "<D:multistatus xmlns:D=\"DAV:\"><D:response>",
        // An external entity is neither fetched nor expanded.
        "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
        "<m>&e;</m>",
    };
    for (const char* body : bodies) {
        const auto parsed = parse_multistatus(body);
        ASSERT_FALSE(parsed.ok()) << body;
        EXPECT_EQ(failure_of(parsed.error()), failure::io);
    }
    // An escape cut short makes the whole href unusable instead of being kept as plain text.
    EXPECT_EQ(href_path("/a%2"), std::nullopt);
    EXPECT_EQ(href_path("relative"), std::nullopt);
    // Scheme and host are dropped and %2F becomes a real slash, so an escaped slash looks like a
    // separator afterwards.
    EXPECT_EQ(href_path("https://h/x%2Fy"), "/x/y");
}
