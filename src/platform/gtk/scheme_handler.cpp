#include "scheme_handler.hpp"

#include "../../app_identity.hpp"
#include "../../assets/asset_server.hpp"
#include "../../navigation_policy.hpp"
#include "gobject_ptr.hpp"
#include "gtk_support.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <vector>

namespace vesk::platform {
namespace {

void finish_with_error(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, code, message);
    webkit_uri_scheme_request_finish_error(request, error);
}

// Every request is finished, also when answering it fails: an unfinished
// one leaves the page's load or fetch waiting for ever.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    bool finished = false;
    guarded("app scheme", [&] {
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        if (!uri || !is_ui_address(uri)) {
            finished = true;
            finish_with_error(request, G_IO_ERROR_PERMISSION_DENIED,
                              "the app scheme serves only its own host");
            return;
        }
        const char* path = webkit_uri_scheme_request_get_path(request);
        auto answer = assets::serve(assets::ui_asset_table(), path ? path : "/");

        // The bytes stay owned by the vector until the stream is done with them.
        auto body = std::make_unique<std::vector<std::uint8_t>>(std::move(answer.body));
        const auto* start = body->data();
        const auto length = body->size();
        GBytes* bytes = g_bytes_new_with_free_func(
            start, length,
            [](gpointer p) {
                std::unique_ptr<std::vector<std::uint8_t>>(
                    static_cast<std::vector<std::uint8_t>*>(p));
            },
            body.release());
        auto stream =
            gtk::gobject_ptr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
        const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
        g_bytes_unref(bytes);

        auto response = gtk::gobject_ptr<WebKitURISchemeResponse>::adopt(
            webkit_uri_scheme_response_new(stream.get(), size));
        webkit_uri_scheme_response_set_status(response.get(), answer.status, nullptr);
        webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        // The engine exposes only these headers to the page, so the type
        // goes in both places.
        soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
        soup_message_headers_append(headers, "Access-Control-Allow-Origin",
                                    answer.allow_origin.c_str());
        if (!answer.security_policy.empty())
            soup_message_headers_append(headers, "Content-Security-Policy",
                                        answer.security_policy.c_str());
        webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes it
        finished = true;
        webkit_uri_scheme_request_finish_with_response(request, response.get());
    });
    if (!finished)
        finish_with_error(request, G_IO_ERROR_FAILED, "the request could not be answered");
}

} // namespace

void register_app_scheme(WebKitWebContext* context) {
    const std::string scheme{identity::ui_scheme};
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, nullptr,
                                           nullptr);
    // Secure (clipboard, crypto) and CORS-enabled (module scripts with
    // crossorigin); not "local", which would block those modules.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace vesk::platform
