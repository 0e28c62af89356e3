#include "platform/linux/page_scheme.hpp"

#include <memory>
#include <string>
#include <utility>

#include "app/page_origin.hpp"

namespace fw::gtk {
namespace {

void fail_request(WebKitURISchemeRequest* request, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& lookup = *static_cast<const PageLookup*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr || !is_app_origin_uri(uri)) {
    fail_request(request, "Not a page of this application");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  Result<ServedPage> page = lookup(path != nullptr ? path : "");
  if (!page.ok()) {
    fail_request(request, page.error());
    return;
  }
  // The body moves into the GBytes that the response's stream reads from.
  auto* body = new std::string(std::move(page.value().body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, page.value().content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, PageLookup lookup) {
  const std::string scheme(PAGE_SCHEME);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), serve_request, new PageLookup(std::move(lookup)),
      [](gpointer p) { delete static_cast<PageLookup*>(p); });
}

}  // namespace fw::gtk
