/*
 * Orders dated backups and picks the names a keep policy drops. It neither deletes files nor reads
 * a clock: the caller supplies the present time and the day numbering, and acts on the returned
 * names.
 */
#include "backup_prune.hpp"

#include <algorithm>
#include <set>

namespace vesk::backup {

bool dated_in_the_future(std::int64_t time_ms, std::int64_t now_ms) {
    return time_ms > now_ms + future_margin_ms;
}

bool listed_before(const dated_backup& a, const dated_backup& b, std::int64_t now_ms) {
    const bool a_future = dated_in_the_future(a.time_ms, now_ms);
    const bool b_future = dated_in_the_future(b.time_ms, now_ms);
    if (a_future != b_future)
        return b_future;
    // The name breaks ties between equal times, so the order does not depend on how the folder was
    // read.
    return a.time_ms != b.time_ms ? a.time_ms > b.time_ms : a.name > b.name;
}

std::vector<std::string> backups_to_remove(std::vector<dated_backup> backups, std::int64_t now_ms,
                                           const day_of_fn& day_of, keep_policy policy) {
    std::sort(backups.begin(), backups.end(),
              [now_ms](const dated_backup& a, const dated_backup& b) {
                  return listed_before(a, b, now_ms);
              });
    const std::int64_t today = day_of(now_ms);
    std::set<std::int64_t> days_kept;
    std::vector<std::string> removed;
    std::size_t seen = 0;
    for (const auto& backup : backups) {
        if (dated_in_the_future(backup.time_ms, now_ms))
            continue;
        // The day is claimed even by a backup the count keeps. With newest = 1 and days = 2, of
        // two backups today and one yesterday, the older one of today is removed.
        const std::int64_t day = day_of(backup.time_ms);
        // Newest first, so the first one seen of a day is that day's newest.
        const bool newest_of_recent_day =
            day <= today && today - day < policy.days && days_kept.insert(day).second;
        if (seen++ < policy.newest || newest_of_recent_day)
            continue;
        removed.push_back(backup.name);
    }
    std::reverse(removed.begin(), removed.end());
    return removed;
}

} // namespace vesk::backup
