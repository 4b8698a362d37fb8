/*
 * Checks that the time in a backup's file name can be written and read back without loss, and that
 * plain string order of the names is time order. backup_file_name turns UTC milliseconds into a
 * name and parse_backup_file_name turns it back, yielding nothing for a name that does not match
 * the format exactly.
 */
#include "backup/backup_names.hpp"

#include <gtest/gtest.h>

using namespace vesk::backup;

TEST(backup_names, name_carries_the_utc_instant_to_the_millisecond) {
    struct case_t {
        std::int64_t ms;
        const char* name;
    };
    // Each row is checked in both directions. The first is the epoch itself and the last is the
    // final millisecond that fits a four-digit year; 1797240792123 shows the milliseconds, 123,
    // kept as the last group.
    const case_t cases[] = {
        {0, "backup-1970-01-01T00-00-00-000Z.json"},
        {1797240792123, "backup-2026-12-14T09-33-12-123Z.json"},
        {951782400000, "backup-2000-02-29T00-00-00-000Z.json"}, // leap day
        {1798761599999, "backup-2026-12-31T23-59-59-999Z.json"},
        {253402300799999, "backup-9999-12-31T23-59-59-999Z.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backup_file_name(c.ms), c.name);
        EXPECT_EQ(parse_backup_file_name(c.name), c.ms);
    }
}

TEST(backup_names, names_sort_in_time_order) {
    // Neighbouring values step over a change of unit. For example 999 gives 00-00-00-999 and 1000
    // gives 00-00-01-000, which sort correctly only because every group is padded with zeros.
    const std::int64_t times[] = {0,         999,        1000,       59'999,
                                  3'600'000, 86'399'999, 86'400'000, 1797240792123};
    for (std::size_t i = 1; i < std::size(times); ++i)
        EXPECT_LT(backup_file_name(times[i - 1]), backup_file_name(times[i]));
}

TEST(backup_names, refuses_every_name_it_would_not_write) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the full length of a literal. Without it the name with \0 in the middle
    // would end at that byte and look like a valid name.
    const std::string_view names[] = {
        ""sv,
        "backup-2026-12-14T09-33-12-123Z.json/"sv,
        "../backup-2026-12-14T09-33-12-123Z.json"sv,
        "/tmp/backup-2026-12-14T09-33-12-123Z.json"sv,
        "backups/backup-2026-12-14T09-33-12-123Z.json"sv,
        "backup-2026-12-14T09-33-12-123Z.json\0.txt"sv,
        "backup-2026-12-14T09-33-12-123z.json"sv,
        "Backup-2026-12-14T09-33-12-123Z.json"sv,
        "backup-2026-12-14T09-33-12-123Z.JSON"sv,
        "backup-2026-12-14T09:33:12-123Z.json"sv,
        "backup-2026-12-14T09-33-12-12Z.json"sv,
        "backup-2026-12-14T09-33-12-1234Z.json"sv,
        "backup-2026-12-14 09-33-12-123Z.json"sv,
        "backup-2026-02-30T09-33-12-123Z.json"sv, // no such day
        "backup-2025-02-29T09-33-12-123Z.json"sv, // not a leap year
        "backup-2026-13-01T09-33-12-123Z.json"sv,
        "backup-2026-00-01T09-33-12-123Z.json"sv,
        "backup-2026-12-14T24-00-00-000Z.json"sv,
        "backup-2026-12-14T23-60-00-000Z.json"sv,
        "backup-2026-12-14T23-59-60-000Z.json"sv,
        "backup-+026-12-14T09-33-12-123Z.json"sv,
        "backup-2026-12-14T09-33-12-12\xef\xbc\x93Z.json"sv, // full-width digit
        ".backup-Ab12Cd.tmp"sv,
        "backup-..-..-..T..-..-..-...Z.json"sv,
    };
    for (const auto name : names) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(parse_backup_file_name(name).has_value());
    }
}
