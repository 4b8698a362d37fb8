/*
 * Gives the sync failures their text codes and sorts HTTP statuses, errno values and connection
 * failures into them. The code travels inside the message: sync_error writes it as a prefix, and
 * failure_of reads it back from there, both by way of one table. Whatever has no mapping ends as
 * io. The Retry-After parser stands apart from this; it turns a number of seconds or a date into a
 * bounded wait.
 */
#include "sync_errors.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <locale.h>
#include <utility>

namespace vesk::sync {
namespace {

// Read in both directions, by code_name and failure_of. A new failure needs a row and a larger
// count here; without a row its errors would be written, and read back, as "io".
constexpr std::array<std::pair<failure, std::string_view>, 12> codes{{
    {failure::no_target, "no-target"},
    {failure::bad_name, "bad-name"},
    {failure::not_found, "not-found"},
    {failure::exists, "exists"},
    {failure::changed, "changed"},
    {failure::offline, "offline"},
    {failure::auth, "auth"},
    {failure::refused, "refused"},
    {failure::full, "full"},
    {failure::busy, "busy"},
    {failure::format, "format"},
    {failure::io, "io"},
}};

constexpr std::int64_t max_wait_ms = 24LL * 3600 * 1000;

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"), and the two obsolete forms
// recipients must still accept.
std::optional<std::int64_t> http_date_ms(std::string_view text) {
    // strptime needs a terminated string, which a string_view does not promise.
    const std::string value(text);
    // Day and month names are English whatever the user's language.
    const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    if (c_locale == nullptr)
        return std::nullopt;
    // uselocale changes the calling thread only, so other threads keep the user's language
    // meanwhile.
    const locale_t before = ::uselocale(c_locale);
    std::optional<std::int64_t> at;
    for (const char* form :
         {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
        std::tm parts{};
        const char* end = ::strptime(value.c_str(), form, &parts);
        // The form must use up the whole text; anything left over makes it no match.
        if (end && *end == '\0') {
            // timegm reads the fields as UTC whatever the local time zone: 08:49:37 on 6 November
            // 1994 gives 784111777 s, so 784111777000 ms.
            at = static_cast<std::int64_t>(::timegm(&parts)) * 1000;
            // Leaves the loop instead of returning, because the thread's locale has to be put back
            // before c_locale is freed.
            break;
        }
    }
    ::uselocale(before);
    ::freelocale(c_locale);
    return at;
}

} // namespace

std::string_view code_name(failure code) {
    for (const auto& [known, name] : codes) {
        if (known == code)
            return name;
    }
    return "io";
}

error_info sync_error(failure code, std::string_view detail, int errno_code) {
    std::string message(code_name(code));
    message += ": ";
    message += detail;
    return make_error(std::move(message), errno_code);
}

failure failure_of(const error_info& error) {
    const std::string_view message = error.message;
    for (const auto& [code, name] : codes) {
        // The colon must follow the name directly, so a message that merely starts with such a
        // word does not count. In "not-found: x" the name has 9 characters and the colon sits at
        // index 9.
        if (message.size() > name.size() && message.substr(0, name.size()) == name &&
            message[name.size()] == ':')
            return code;
    }
    return failure::io;
}

// Call it for failed requests only: a 200 would come out as io, just like a 500.
failure failure_of_status(unsigned status, request_kind kind) {
    switch (status) {
    case 401:
    case 407:
        return failure::auth;
    case 403:
        return failure::refused;
    case 404:
    case 410:
        return failure::not_found;
    case 409:
        // A missing parent collection: a read or list finds nothing there.
        return kind == request_kind::read || kind == request_kind::list ? failure::not_found
                                                                        : failure::io;
    case 412:
        return kind == request_kind::write_create ? failure::exists : failure::changed;
    case 413:
    case 507:
        return failure::full;
    case 423:
    case 429:
    case 503:
        return failure::busy;
    default:
        return failure::io;
    }
}

failure failure_of_errno(int code) {
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return failure::not_found;
    case EEXIST:
        return failure::exists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return failure::full;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
        return failure::refused;
    case EBUSY:
    case EAGAIN:
        return failure::busy;
    // A file call on a mounted network share can fail with these, so a folder target may be
    // offline as well as a server.
    case ENOTCONN:
    case ESTALE:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ETIMEDOUT:
    case ECONNREFUSED:
    case ENOMEDIUM:
        return failure::offline;
    default:
        return failure::io;
    }
}

failure failure_of_connection(connection_failure why) {
    switch (why) {
    case connection_failure::timeout:
    case connection_failure::refused:
    case connection_failure::unreachable:
    case connection_failure::name_not_resolved:
    case connection_failure::closed:
        return failure::offline;
    // Kept apart from offline: the server was reached, but no usable TLS session came about.
    case connection_failure::tls:
    case connection_failure::other:
        return failure::io;
    }
    // The switch has no default, so a new enumerator needs a case of its own; until it has one it
    // ends here.
    return failure::io;
}

std::optional<std::int64_t> retry_after_ms(std::string_view header, std::int64_t now_ms) {
    const auto value = trim(header);
    if (value.empty())
        return std::nullopt;
    // The first character decides the form, as none of the date forms starts with a digit. "-5"
    // therefore goes to the date parser and yields nothing.
    if (value.front() >= '0' && value.front() <= '9') {
        std::int64_t seconds = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), seconds);
        // A number too big for 64 bits is still a number, so it gets the longest wait instead of
        // being ignored.
        if (error == std::errc::result_out_of_range)
            return max_wait_ms;
        // Trailing characters spoil the value: "120" is 120000 ms, "120s" is nothing.
        if (error != std::errc() || end != value.data() + value.size())
            return std::nullopt;
        // Compared in seconds, 86400 being the cap, before multiplying, so that the product cannot
        // overflow.
        return seconds >= max_wait_ms / 1000 ? max_wait_ms : seconds * 1000;
    }
    const auto at = http_date_ms(value);
    if (!at)
        return std::nullopt;
    if (*at <= now_ms)
        return 0;
    return *at - now_ms >= max_wait_ms ? max_wait_ms : *at - now_ms;
}

} // namespace vesk::sync
