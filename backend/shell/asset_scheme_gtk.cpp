#include "shell/asset_scheme_gtk.hpp"

#include "shell/embedded_files.hpp"
#include "shell/page_origin.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>

namespace kestrova::shell {

namespace {

// What the page may load: only its own files (and data: pictures, which the
// template previews are). No frames, no plug-ins, no outside connections.
constexpr const char* contentSecurityPolicy = "default-src 'self'; "
                                              "img-src 'self' data: blob:; "
                                              "font-src 'self' data:; "
                                              "style-src 'self' 'unsafe-inline'; "
                                              "script-src 'self'; "
                                              "connect-src 'self'; "
                                              "frame-src 'none'; "
                                              "object-src 'none'; "
                                              "base-uri 'none'; "
                                              "form-action 'none'";

const EmbeddedFile* findAsset(std::string_view path)
{
    if (path.empty() || path == "/")
        path = "/index.html";
    for (const EmbeddedFile& file : pageAssets()) {
        if (file.path == path)
            return &file;
    }
    return nullptr;
}

void finish(
    WebKitURISchemeRequest* request, int status, const char* reason, std::string_view mimeType, std::string_view bytes)
{
    // The bytes live as long as the program: the stream does not copy them.
    GInputStream* stream
        = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes.size()));
    webkit_uri_scheme_response_set_status(response, status, reason);
    const std::string contentType(mimeType);
    webkit_uri_scheme_response_set_content_type(response, contentType.c_str());

    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", contentType.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", contentSecurityPolicy);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    webkit_uri_scheme_response_set_http_headers(response, headers); // takes the headers

    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void answer(WebKitURISchemeRequest* request, gpointer)
{
    // Only kestrova://app/... exists; another host under the scheme is not the page.
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const char* rawPath = webkit_uri_scheme_request_get_path(request);
    std::unique_ptr<char, decltype(&g_free)> path(g_uri_unescape_string(rawPath ? rawPath : "", nullptr), g_free);

    const EmbeddedFile* file = isPageAddress(uri) && path ? findAsset(path.get()) : nullptr;
    if (!file) {
        finish(request, 404, "Not Found", "text/plain; charset=utf-8", "404 Not Found");
        return;
    }
    finish(request, 200, "OK", file->mimeType, file->bytes);
}

} // namespace

void registerAssetScheme(WebKitWebContext* context)
{
    webkit_web_context_register_uri_scheme(context, pageScheme, answer, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // A secure origin (like https) whose module scripts load under the usual CORS rules.
    webkit_security_manager_register_uri_scheme_as_secure(security, pageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, pageScheme);
}

} // namespace kestrova::shell
