#pragma once
// Serves the built-in pages to the web views from memory, under the custom
// URI scheme of the application's origin ("ferrowatch://localhost/...").

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw::gtk {

struct ServedPage {
  std::string content_type;
  std::string body;  // the bytes as served (WebKit decodes no content encoding here)
};

// Answers a request path ("/index.html"); a failure's text becomes the
// request's error (the page sees a failed load).
using PageLookup = std::function<Result<ServedPage>(std::string_view path)>;

// Registers the scheme on `context` and serves every request of the
// application's origin through `lookup` (on the main thread). Requests for
// any other host under the scheme fail.
void register_page_scheme(WebKitWebContext* context, PageLookup lookup);

}  // namespace fw::gtk
