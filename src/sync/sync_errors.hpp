#pragma once
// What went wrong in a sync transport, as the few codes the page turns into
// plain Chinese, and how HTTP answers, system errors and connection failures
// map to them.

#include "result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::sync {

enum class failure {
    no_target, // no target set
    bad_name,  // a name outside the allowed form
    not_found,
    exists,  // a create-only write met a file
    changed, // the file's etag is not the one given
    offline, // cannot connect, DNS, timeout
    auth,    // 401, or no password known
    refused, // 403, permissions
    full,    // 507, ENOSPC, quota
    busy,    // 429, 503
    format,  // not a target the host can use (e.g. the folder is gone)
    io,      // anything else
};

// The code the page reads: "no-target", "bad-name", ...
std::string_view code_name(failure code);

// An error whose message is "<code>: <detail>". `errno_code` is kept for callers.
error_info sync_error(failure code, std::string_view detail, int errno_code = 0);

// The failure an error made by sync_error carries; io for any other.
failure failure_of(const error_info& error);

// What an HTTP request is doing, for the statuses whose meaning depends on it.
enum class request_kind { read, list, write_create, write_if_match, write, remove };

// The failure of a status that is not a success (2xx); 412 means `exists`
// for a create-only write and `changed` otherwise.
failure failure_of_status(unsigned status, request_kind kind);
// The failure of a system error number.
failure failure_of_errno(int code);

// Why a connection failed, as the transport can tell.
enum class connection_failure {
    timeout,
    refused,
    unreachable,
    name_not_resolved,
    tls,
    closed,
    other
};
failure failure_of_connection(connection_failure why);

// Milliseconds a Retry-After header asks to wait: delay-seconds or an
// HTTP-date (RFC 9110), counted from `now_ms`; nothing for a value that is
// neither. A date in the past waits 0; any wait is capped at one day.
std::optional<std::int64_t> retry_after_ms(std::string_view header, std::int64_t now_ms);

} // namespace vesk::sync
