#pragma once
// Which backups to keep: the newest ones, plus the newest of each of the last
// days, so a mistake noticed late can still be undone.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesk::backup {

struct dated_backup {
    std::string name;
    std::int64_t time_ms = 0;
};

struct keep_policy {
    std::size_t newest = 30;
    // The newest backup of each calendar day, today and the days before it.
    int days = 30;
};

// Maps an instant (ms since 1970) to a day number; consecutive calendar days
// have consecutive numbers. The app counts the user's local days.
using day_of_fn = std::function<std::int64_t(std::int64_t unix_ms)>;

// A backup dated later than this past now was written while the clock was set
// ahead: its time cannot tell how old its data is. The margin covers a clock
// the network nudged back a little after a backup.
inline constexpr std::int64_t future_margin_ms = 10 * 60'000;

bool dated_in_the_future(std::int64_t time_ms, std::int64_t now_ms);

// The order backups are listed and offered in: newest first, except that
// those dated in the future come after all others (newest first among them),
// so a file from a clock once set ahead is never taken for the newest data.
bool listed_before(const dated_backup& a, const dated_backup& b, std::int64_t now_ms);

// Names of the backups the policy does not keep, oldest first. Those dated in
// the future are all kept and take no place among the newest: their age is
// unknown, and they must not push out the backups whose age is known.
std::vector<std::string> backups_to_remove(std::vector<dated_backup> backups, std::int64_t now_ms,
                                           const day_of_fn& day_of, keep_policy policy = {});

} // namespace vesk::backup
