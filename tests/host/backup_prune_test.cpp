/*
 * Checks which backups are dropped when old ones are cleared out. Each test builds a list of dated
 * backups, passes it to backups_to_remove with a fixed now and a function that maps an instant to
 * a day number, and compares the names returned. A backup stays if it is among the newest few or
 * is the newest of a recent day. Nothing here touches a disk.
 */
#include "backup/backup_names.hpp"
#include "backup/backup_prune.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace vesk::backup;

namespace {

constexpr std::int64_t hour = 3'600'000;
constexpr std::int64_t day = 24 * hour;
// 2026-12-14T12:00:00Z
constexpr std::int64_t now = 1797249600000;

// Calendar days in a zone `offset` away from UTC.
day_of_fn days_at(std::int64_t offset) {
    // The offset is captured by value because the returned function outlives this call.
    return [offset](std::int64_t ms) {
        const std::int64_t local = ms + offset;
        // Rounds down for negative times too, where plain division would round toward zero. With
        // local = -1 this gives -day / day = -1, while -1 / day would be 0 and merge two different
        // days.
        return local >= 0 ? local / day : (local - day + 1) / day;
    };
}

// Name and time agree here, and the order of the arguments is preserved.
std::vector<dated_backup> at(std::initializer_list<std::int64_t> times) {
    std::vector<dated_backup> out;
    for (const auto t : times)
        out.push_back({backup_file_name(t), t});
    return out;
}

// Turns the removed names into the surviving ones. The result is a set, so the order of either
// list does not matter to the comparison.
std::set<std::string> kept(const std::vector<dated_backup>& all,
                           const std::vector<std::string>& removed) {
    std::set<std::string> names;
    for (const auto& b : all)
        names.insert(b.name);
    for (const auto& r : removed)
        names.erase(r);
    return names;
}

} // namespace

TEST(backup_prune, keeps_the_thirty_newest_of_a_busy_day) {
    std::vector<dated_backup> all;
    for (int i = 0; i < 40; ++i)
        all.push_back({backup_file_name(now - i * 60'000), now - i * 60'000});
    const auto removed = backups_to_remove(all, now, days_at(0));
    // Must stop the test on a mismatch, since the loop below indexes ten elements.
    ASSERT_EQ(removed.size(), 10u);
    // Oldest first, and exactly the ten oldest.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(removed[static_cast<std::size_t>(i)], backup_file_name(now - (39 - i) * 60'000));
}

TEST(backup_prune, keeps_the_newest_of_each_of_the_last_thirty_days) {
    // A busy today (35 backups), then three a day for the 40 days before.
    std::vector<dated_backup> all;
    for (int i = 0; i < 35; ++i)
        all.push_back({backup_file_name(now - i * 60'000), now - i * 60'000});
    for (int d = 1; d <= 40; ++d) {
        // now is noon UTC, so these fall at 09:00, 12:00 and 15:00 of the same day, and the one at
        // +3 hours is that day's newest.
        for (const std::int64_t h : {-3, 0, 3}) {
            const std::int64_t t = now - d * day + h * hour;
            all.push_back({backup_file_name(t), t});
        }
    }
    const auto left = kept(all, backups_to_remove(all, now, days_at(0)));
    std::set<std::string> expected;
    for (int i = 0; i < 30; ++i)
        expected.insert(backup_file_name(now - i * 60'000));
    // Today counts as the first of the thirty days, so the window reaches back 29 more. Days 30 to
    // 40 lose all three of their backups, and the five oldest of today's 35 go as well.
    for (int d = 1; d <= 29; ++d)
        expected.insert(backup_file_name(now - d * day + 3 * hour));
    EXPECT_EQ(left, expected);
}

TEST(backup_prune, cases) {
    struct case_t {
        const char* what;
        std::vector<dated_backup> all;
        std::int64_t offset;
        // The first number is how many of the newest are kept, the second how many days keep their
        // newest. Empty braces take the defaults, 30 and 30 by the two tests above.
        keep_policy policy;
        // Compared as a list, so the order counts: oldest first. In the row about a kept day,
        // yesterday's 12:00 stays, and 10:00 is named before 11:00.
        std::vector<std::string> removed;
    };
    const case_t cases[] = {
        {"fewer than the newest count: nothing goes",
         at({now, now - 40 * day, now - 400 * day}),
         0,
         {},
         {}},
        {"an old one beyond the newest count goes",
         at({now, now - hour, now - 2 * hour, now - 35 * day}),
         0,
         {3, 30},
         {backup_file_name(now - 35 * day)}},
        {"older ones of a kept day go",
         at({now, now - day, now - day - hour, now - day - 2 * hour}),
         0,
         {1, 30},
         {backup_file_name(now - day - 2 * hour), backup_file_name(now - day - hour)}},
        {"day thirty is outside the window",
         at({now, now - 29 * day, now - 30 * day}),
         0,
         {1, 30},
         {backup_file_name(now - 30 * day)}},
        // At UTC+8, 2026-12-13T16:30Z is already the 14th (the day of now) while
        // 15:30Z is still the 13th; in UTC both would be the 13th.
        {"days are the user's local days",
         at({now, now - 19 * hour - 30 * 60'000, now - 20 * hour - 30 * 60'000}),
         8 * hour,
         {1, 30},
         {backup_file_name(now - 19 * hour - 30 * 60'000)}},
        // Its age is unknown: it is kept, and the newest places go to the others.
        {"a backup from a clock set ahead is kept and takes no place of the newest",
         at({now + 2 * day, now + 400 * day, now, now - hour}),
         0,
         {2, 30},
         {}},
        {"older ones still go past the newest count with a clock set ahead about",
         at({now + 2 * day, now, now - hour, now - 2 * hour}),
         0,
         {2, 30},
         {backup_file_name(now - 2 * hour)}},
        {"a few minutes ahead is a clock nudged back: among the newest as dated",
         at({now + 5 * 60'000, now, now - hour}),
         0,
         {1, 30},
         {backup_file_name(now - hour), backup_file_name(now)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(backups_to_remove(c.all, now, days_at(c.offset), c.policy), c.removed);
    }
}
