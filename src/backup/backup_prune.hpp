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

// Names of the backups the policy does not keep, oldest first.
std::vector<std::string> backups_to_remove(std::vector<dated_backup> backups, std::int64_t now_ms,
                                           const day_of_fn& day_of, keep_policy policy = {});

} // namespace vesk::backup
