#pragma once
// A sync target seen as files: what the folder and the WebDAV transports both
// do. Names are checked before they get here (sync_names.hpp). Every call
// blocks, so it runs on the sync worker, never on the main loop. Errors are
// made by sync_error (sync_errors.hpp).

#include "result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk::sync {

struct entry {
    std::string name;
    bool dir = false;
    std::uint64_t size = 0;
    std::string etag;
};

struct file_text {
    std::string text;
    std::string etag;
};

struct write_request {
    std::string name;
    std::string text;
    // Replace only the file of this etag ("changed" otherwise).
    std::optional<std::string> if_match;
    // Only when there is no such file yet ("exists" otherwise).
    bool create = false;
};

class transport {
  public:
    virtual ~transport() = default;
    // Entries directly inside `dir` ("" = root) that a device may have written.
    virtual result<std::vector<entry>> list(const std::string& dir) = 0;
    virtual result<file_text> read(const std::string& name) = 0;
    // The new file's etag. Missing parent directories are made.
    virtual result<std::string> write(const write_request& request) = 0;
    // A missing file is no error.
    virtual noresult remove(const std::string& name,
                            const std::optional<std::string>& if_match) = 0;
    // Called from another thread: ends the call in progress as soon as it can.
    virtual void cancel() {}
};

// Texts above this size are refused both ways.
inline constexpr std::uint64_t max_file_bytes = 256u << 20;

} // namespace vesk::sync
