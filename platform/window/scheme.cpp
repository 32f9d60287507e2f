/*
 * Answers requests for the app scheme from the embedded files. register_app_scheme marks the
 * scheme secure and CORS-enabled and gives WebKit a SchemeData that it deletes when the
 * registration ends. For each request, answer_request unescapes the path and asks serve_asset for
 * status, content type, headers and body. It then returns these as a WebKit response.
 */
#include "platform/window/scheme.hpp"

#include <libsoup/soup.h>

#include <memory>

namespace zt::platform {
namespace {

struct SchemeData {
    std::span<const EmbeddedFile> files;
};

void answer_request(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto* data = static_cast<const SchemeData*>(user_data);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // A missing path, or one that fails to unescape, is served as the empty path.
    std::unique_ptr<char, decltype(&g_free)> path(
        g_uri_unescape_string(raw_path != nullptr ? raw_path : "", nullptr), &g_free);
    AssetResponse answer = serve_asset(data->files, path ? path.get() : "");

    // The body moves to the heap so the GBytes can point at its bytes without copying; the free
    // function deletes the string when the last reference to the bytes goes.
    auto* body = new std::string(std::move(answer.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The content type is also set as a header. The asset's own headers then replace headers of
    // the same name, Content-Type included.
    soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
    for (const auto& [name, value] : answer.headers) {
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, std::span<const EmbeddedFile> files) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
    webkit_web_context_register_uri_scheme(context, app_scheme, answer_request,
                                           new SchemeData{files},
                                           [](gpointer p) { delete static_cast<SchemeData*>(p); });
}

}  // namespace zt::platform
