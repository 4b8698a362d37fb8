/*
 * Converts between an instant and the fixed-width UTC file name that carries it. Both directions
 * use the same prefix, stamp layout and suffix, so a name made from an instant between 1970 and
 * the end of 9999 parses back to the same millisecond. Neither direction touches the disk.
 */
#include "backup_names.hpp"

#include <chrono>
#include <cstdio>

namespace vesk::backup {
namespace {

using namespace std::chrono;

constexpr std::string_view prefix = "backup-";
constexpr std::string_view suffix = "Z.json";
// "2026-12-14T09-33-12-123"
constexpr std::size_t stamp_length = 23;

// Years outside four digits cannot be written in the fixed-width name.
constexpr std::int64_t first_ms = 0;
constexpr std::int64_t last_ms = 253402300799999; // 9999-12-31T23:59:59.999Z

} // namespace

std::string backup_file_name(std::int64_t unix_ms) {
    // Out-of-range times are clamped, not refused: -5 gives the name of 1970-01-01T00-00-00-000.
    if (unix_ms < first_ms)
        unix_ms = first_ms;
    if (unix_ms > last_ms)
        unix_ms = last_ms;
    const sys_time<milliseconds> instant{milliseconds{unix_ms}};
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    // What is left after whole days, split into hours, minutes, seconds and milliseconds.
    const hh_mm_ss time{instant - day};
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02uT%02d-%02d-%02lld-%03lld",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()),
                  static_cast<long long>(time.subseconds().count()));
    return std::string(prefix) + stamp + std::string(suffix);
}

std::optional<std::int64_t> parse_backup_file_name(std::string_view name) {
    // The exact length, 7 + 23 + 6 = 36, comes first, so the fixed positions read below all lie
    // within the name.
    if (name.size() != prefix.size() + stamp_length + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return std::nullopt;
    const std::string_view stamp = name.substr(prefix.size(), stamp_length);
    // Digits where digits belong, separators where separators belong.
    constexpr std::string_view shape = "dddd-dd-ddTdd-dd-dd-ddd";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (shape[i] == 'd' ? !digit : stamp[i] != shape[i])
            return std::nullopt;
    }
    // Relies on the shape check above for digits at these positions: in "2026-12-14T09-33-12-123",
    // number(5, 2) gives 12.
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (stamp[i] - '0');
        return value;
    };
    const year_month_day date{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                              day{static_cast<unsigned>(number(8, 2))}};
    const int hours = number(11, 2), minutes = number(14, 2), seconds = number(17, 2);
    // The shape alone would let through a 30th of February or an hour 24. Milliseconds need no
    // test, since three digits cannot exceed 999.
    if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    const auto instant = sys_days{date} + std::chrono::hours{hours} +
                         std::chrono::minutes{minutes} + std::chrono::seconds{seconds} +
                         milliseconds{number(20, 3)};
    const std::int64_t ms = duration_cast<milliseconds>(instant.time_since_epoch()).count();
    // Four digits can spell a year before 1970, which backup_file_name never produces; they cannot
    // go past last_ms.
    if (ms < first_ms)
        return std::nullopt;
    return ms;
}

} // namespace vesk::backup
