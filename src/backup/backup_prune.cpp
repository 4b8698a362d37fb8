#include "backup_prune.hpp"

#include <algorithm>
#include <set>

namespace vesk::backup {

std::vector<std::string> backups_to_remove(std::vector<dated_backup> backups, std::int64_t now_ms,
                                           const day_of_fn& day_of, keep_policy policy) {
    std::sort(backups.begin(), backups.end(), [](const dated_backup& a, const dated_backup& b) {
        return a.time_ms != b.time_ms ? a.time_ms > b.time_ms : a.name > b.name;
    });
    const std::int64_t today = day_of(now_ms);
    std::set<std::int64_t> days_kept;
    std::vector<std::string> removed;
    for (std::size_t i = 0; i < backups.size(); ++i) {
        const std::int64_t day = day_of(backups[i].time_ms);
        // Newest first, so the first one seen of a day is that day's newest.
        const bool newest_of_recent_day =
            day <= today && today - day < policy.days && days_kept.insert(day).second;
        if (i < policy.newest || newest_of_recent_day)
            continue;
        removed.push_back(backups[i].name);
    }
    std::reverse(removed.begin(), removed.end());
    return removed;
}

} // namespace vesk::backup
