#pragma once
// Replacing a file so that a crash leaves either the old file or the new one,
// never a part: a temporary file in the same folder, written and flushed to
// disk, renamed over the target, and the folder flushed. A refused write
// leaves the old file untouched and no temporary behind; only when the last
// step, the flush of the folder, fails is the new file already in place,
// but unconfirmed, so the write is still refused.

#include "result.hpp"

#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace vesk::documents {

// The system calls the write goes through; tests put in failing ones.
struct file_calls {
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> fsync;
};

file_calls system_file_calls();

// The error's code is the errno of the call that failed.
noresult replace_file(const std::string& path, std::string_view content,
                      std::string_view temp_prefix, const file_calls& calls = system_file_calls());

// Removes temporaries a crash left in `folder` (names "<prefix>…<.tmp>").
void remove_stale_temporaries(const std::string& folder, std::string_view temp_prefix);

} // namespace vesk::documents
