/*
 * Maps a transport's file operations onto HTTP requests made with libsoup's blocking calls. All of
 * them go through send(), which asks for the password, builds the message, reads the whole body
 * and turns connection trouble and statuses outside 2xx into sync errors. The operations
 * themselves add only the conditions, follow-up requests and exceptions they need. The requests
 * share one session and one cancellable, and once cancel() has been called each later request ends
 * as offline.
 */
#include "webdav_transport.hpp"

#include "propfind.hpp"
#include "sync_errors.hpp"

#include <libsoup/soup.h>

#include <chrono>
#include <cstring>

namespace vesk::sync {
namespace {

// Long enough for a slow server behind a slow line; a dead one still fails
// within a minute.
constexpr guint io_timeout_seconds = 60;

// unique_ptr calls its deleter only for non-null pointers, so g_object_unref never sees the null
// of a failed constructor call.
struct object_unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using object_ptr = std::unique_ptr<T, object_unref>;

struct bytes_unref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

struct error_free {
    void operator()(GError* error) const { g_error_free(error); }
};

struct reply {
    unsigned status = 0;
    std::string reason;
    std::string body;
    std::string etag;
    // Kept as the server sent it; send() converts it only for a busy answer.
    std::string retry_after;
};

struct header {
    const char* name;
    std::string value;
};

// Wall clock rather than a steady one, because Retry-After may name a date.
std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

connection_failure connection_failure_of(const GError* error) {
    // GError codes are unique only within their domain, so the domain is tested before the code is
    // read.
    if (error->domain == G_RESOLVER_ERROR)
        return connection_failure::name_not_resolved;
    if (error->domain == G_TLS_ERROR)
        return connection_failure::tls;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_TIMED_OUT:
            return connection_failure::timeout;
        case G_IO_ERROR_CONNECTION_REFUSED:
            return connection_failure::refused;
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE:
            return connection_failure::unreachable;
        case G_IO_ERROR_CONNECTION_CLOSED:
        case G_IO_ERROR_PARTIAL_INPUT:
            return connection_failure::closed;
        default:
            break;
        }
    }
    return connection_failure::other;
}

class webdav_transport final : public transport {
  public:
    webdav_transport(webdav_target target, password_fn password)
        : m_target(std::move(target)), m_password(std::move(password)),
          m_session(soup_session_new_with_options("timeout", io_timeout_seconds, "idle-timeout",
                                                  io_timeout_seconds, "user-agent", "Vesk/1.0",
                                                  nullptr)),
          m_cancel(g_cancellable_new()) {
        // Uses the member, since the parameter has been moved from. list() puts the folder behind
        // this path to tell entries_inside which folder was asked for.
        auto path = href_path(m_target.url);
        m_base_path = path ? *path : "/";
    }

    // A GCancellable may be cancelled from another thread while the worker blocks in send(). It is
    // never reset, so this transport stays unusable afterwards.
    void cancel() override { g_cancellable_cancel(m_cancel.get()); }

    result<std::vector<entry>> list(const std::string& dir) override {
        // "notes" is requested as "notes/"; the root stays empty because the target's address
        // already ends in a slash.
        const std::string where = dir.empty() ? "" : dir + "/";
        auto answer = send("PROPFIND", where, request_kind::list, {{"Depth", "1"}}, propfind_body,
                           "application/xml; charset=utf-8");
        if (!answer.ok())
            return answer.error();
        // send() lets every 2xx through, but only 207 carries a multistatus body. A plain 200 with
        // some web page is thus an error and not an empty folder.
        if (answer.value().status != 207)
            return sync_error(failure::io, "the server did not list " + shown(where) + " (" +
                                               status_text(answer.value()) + ")");
        auto resources = parse_multistatus(answer.value().body);
        if (!resources.ok())
            return resources.error();
        auto entries = entries_inside(m_base_path + where, resources.value());
        // Listed tags get the same form as those from read() and write(), so the page can compare
        // them.
        for (auto& item : entries)
            item.etag = page_etag(item.etag);
        return entries;
    }

    result<file_text> read(const std::string& name) override {
        auto answer = send("GET", name, request_kind::read, {}, {}, nullptr);
        if (!answer.ok())
            return answer.error();
        return file_text{std::move(answer.value().body), page_etag(answer.value().etag)};
    }

    result<std::string> write(const write_request& request) override {
        std::vector<header> conditions;
        // `create` wins: with both set, if_match is neither sent nor reflected in `kind` below.
        if (request.create)
            conditions.push_back({"If-None-Match", "*"});
        else if (request.if_match)
            conditions.push_back({"If-Match", *request.if_match});
        // failure_of_status gets this kind with the status, so a failed precondition can be told
        // apart as "exists" or "changed".
        const request_kind kind = request.create     ? request_kind::write_create
                                  : request.if_match ? request_kind::write_if_match
                                                     : request_kind::write;
        auto answer = put(request, conditions, kind);
        // 409: a parent collection is missing; make them and try once more.
        if (!answer.ok() && missing_parent(answer.error())) {
            // The second attempt carries the same conditions, and its outcome is final: another
            // 409 or 404 goes to the caller.
            if (auto made = make_collections(request.name); !made.ok())
                return made.error();
            answer = put(request, conditions, kind);
        }
        if (!answer.ok())
            return answer.error();
        if (!answer.value().etag.empty())
            return page_etag(answer.value().etag);
        // Not every server sends the new tag with the PUT's answer.
        auto head = send("HEAD", request.name, request_kind::read, {}, {}, nullptr);
        // HEAD fetches the tag without downloading the text again. An error here comes after the
        // PUT has succeeded, so the file is already written.
        if (!head.ok())
            return head.error();
        return page_etag(head.value().etag);
    }

    noresult remove(const std::string& name, const std::optional<std::string>& if_match) override {
        std::vector<header> conditions;
        if (if_match)
            conditions.push_back({"If-Match", *if_match});
        auto answer =
            send("DELETE", name, if_match ? request_kind::write_if_match : request_kind::remove,
                 conditions, {}, nullptr);
        // not_found becomes success, so deleting twice is no error. The test uses the failure
        // derived from status and kind, not the bare status.
        if (!answer.ok() && failure_of(answer.error()) != failure::not_found)
            return answer.error();
        return {};
    }

  private:
    static std::string shown(const std::string& where) {
        return where.empty() ? "the sync folder" : where;
    }

    static std::string status_text(const reply& answer) {
        // Gives "HTTP 503 Service Unavailable", or just "HTTP 503" where no reason phrase came, as
        // with HTTP/2.
        return "HTTP " + std::to_string(answer.status) +
               (answer.reason.empty() ? "" : " " + answer.reason);
    }

    // How servers answer a PUT below a missing collection (409, some 404).
    static bool missing_parent(const error_info& error) {
        // The code is the HTTP status because send() passes it to sync_error.
        return error.code == 409 || error.code == 404;
    }

    result<reply> put(const write_request& request, const std::vector<header>& conditions,
                      request_kind kind) {
        return send("PUT", request.name, kind, conditions, request.text, "application/json");
    }

    // MKCOL of the root and of every folder above `name`; one already there is fine.
    noresult make_collections(const std::string& name) {
        // "a/b/c.json" gives "", "a/" and "a/b/". Outermost comes first, since MKCOL needs an
        // existing parent.
        std::vector<std::string> folders{""};
        for (auto slash = name.find('/'); slash != std::string::npos;
             slash = name.find('/', slash + 1))
            folders.push_back(name.substr(0, slash + 1));
        for (const auto& folder : folders) {
            auto made = send("MKCOL", folder, request_kind::write, {}, {}, nullptr);
            // 405: it exists already.
            if (!made.ok() && made.error().code != 405) {
                // 409 means the parent of this very folder is missing. For the root that parent
                // lies above the target's address, where this loop creates nothing.
                if (made.error().code == 409)
                    return sync_error(failure::not_found,
                                      "the server has no folder above " + shown(folder));
                return made.error();
            }
        }
        return {};
    }

    // One request to the target's address + `where`. A status outside 2xx is
    // an error carrying the status in its code.
    result<reply> send(const char* method, const std::string& where, request_kind kind,
                       const std::vector<header>& headers, std::string_view body,
                       const char* content_type) {
        // Checked first, so a call that waited behind a cancelled one ends without asking for the
        // password or connecting.
        if (g_cancellable_is_cancelled(m_cancel.get()))
            return sync_error(failure::offline, "the app is closing");
        // Asked for on each request, so no copy stays in the transport. Calling an empty
        // std::function would throw, hence the test.
        const auto password = m_password ? m_password() : std::nullopt;
        if (!password)
            return sync_error(failure::auth, "no password is known for this server");
        const std::string url = m_target.url + where;
        // Gives null when the address cannot be parsed as a URI.
        object_ptr<SoupMessage> message(soup_message_new(method, url.c_str()));
        if (!message)
            return sync_error(failure::format, "the server address is not usable");
        // libsoup follows redirects by default; with this flag a 3xx comes back as the answer and
        // is reported below.
        soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
        SoupMessageHeaders* request_headers = soup_message_get_request_headers(message.get());
        {
            // Servers split this at the first ':', so a password may contain one but a user name
            // may not, which is_valid_user ensures.
            const std::string credentials = m_target.user + ":" + *password;
            gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(credentials.data()),
                                             credentials.size());
            const std::string value = std::string("Basic ") + encoded;
            g_free(encoded);
            soup_message_headers_replace(request_headers, "Authorization", value.c_str());
        }
        for (const auto& [name, value] : headers)
            soup_message_headers_replace(request_headers, name, value.c_str());
        // The content type, not the body's length, decides whether a body is set, so an empty text
        // is still sent as one. g_bytes_new copies the text and libsoup takes its own reference.
        if (content_type) {
            std::unique_ptr<GBytes, bytes_unref> bytes(g_bytes_new(body.data(), body.size()));
            soup_message_set_request_body_from_bytes(message.get(), content_type, bytes.get());
        }

        GError* raw_error = nullptr;
        // Returns once the headers are in; the body is still to be read. An HTTP error status is
        // no GError and also yields a stream.
        object_ptr<GInputStream> stream(
            soup_session_send(m_session.get(), message.get(), m_cancel.get(), &raw_error));
        std::unique_ptr<GError, error_free> error(raw_error);
        reply answer;
        if (stream)
            error.reset(read_body(stream.get(), answer.body));
        if (error) {
            // This and the size check must precede the general case, where connection_failure_of
            // would turn both into `other`.
            if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return sync_error(failure::offline, "the app is closing");
            if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_MESSAGE_TOO_LARGE)
                return sync_error(failure::io, where + " is larger than 256 MiB");
            return sync_error(failure_of_connection(connection_failure_of(error.get())),
                              std::string(method) + " " + shown(where) + ": " + error->message);
        }
        answer.status = soup_message_get_status(message.get());
        // The header strings belong to the message, which is released on return, so they are
        // copied. Absent ones are null and leave the field empty.
        if (const char* reason = soup_message_get_reason_phrase(message.get()))
            answer.reason = reason;
        SoupMessageHeaders* response = soup_message_get_response_headers(message.get());
        if (const char* etag = soup_message_headers_get_one(response, "ETag"))
            answer.etag = etag;
        if (const char* wait = soup_message_headers_get_one(response, "Retry-After"))
            answer.retry_after = wait;
        if (answer.status >= 200 && answer.status < 300)
            return answer;

        std::string detail = std::string(method) + " " + shown(where) + ": " + status_text(answer);
        if (answer.status >= 300 && answer.status < 400) {
            const char* location = soup_message_headers_get_one(response, "Location");
            detail += "; the server sends it to " + std::string(location ? location : "?") +
                      " — use that address";
            // A redirect skips failure_of_status and is an io failure for every kind of request.
            return sync_error(failure::io, detail, static_cast<int>(answer.status));
        }
        const failure code = failure_of_status(answer.status, kind);
        if (code == failure::busy) {
            if (const auto wait = retry_after_ms(answer.retry_after, now_ms()))
                detail += ", retryAfterMs=" + std::to_string(*wait);
        }
        return sync_error(code, detail, static_cast<int>(answer.status));
    }

    // Reads the whole body (at most max_file_bytes); the error, if any.
    GError* read_body(GInputStream* stream, std::string& body) {
        GError* error = nullptr;
        char buffer[65536];
        while (true) {
            const gssize got =
                g_input_stream_read(stream, buffer, sizeof buffer, m_cancel.get(), &error);
            if (got < 0)
                break;
            if (got == 0)
                break;
            body.append(buffer, static_cast<std::size_t>(got));
            // Counts the bytes received, as a chunked answer announces no length. Exactly
            // 268435456 bytes pass and one more fails; the string can overshoot by at most one
            // buffer.
            if (body.size() > max_file_bytes) {
                g_set_error_literal(&error, G_IO_ERROR, G_IO_ERROR_MESSAGE_TOO_LARGE, "too large");
                break;
            }
        }
        // Closed without the cancellable, so it also works after a cancel, and without an error
        // slot, so the error already found is kept.
        g_input_stream_close(stream, nullptr, nullptr);
        return error;
    }

    webdav_target m_target;
    password_fn m_password;
    std::string m_base_path;
    object_ptr<SoupSession> m_session;
    object_ptr<GCancellable> m_cancel;
};

} // namespace

// The signature fits webdav_factory, so sync_service can take this function directly. `password`
// is called on the thread that makes each request, and what it captures must outlive the
// transport.
std::unique_ptr<transport> make_webdav_transport(const webdav_target& target,
                                                 password_fn password) {
    return std::make_unique<webdav_transport>(target, std::move(password));
}

} // namespace vesk::sync
