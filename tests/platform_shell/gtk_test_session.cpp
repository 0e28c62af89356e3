#include "gtk_test_session.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/linux/gobject_util.hpp"
#include "support/child_servers.hpp"

namespace fw::test {

bool start_gtk_session(std::string& error) {
  static std::unique_ptr<XvfbServer> xvfb;
  static bool ready = false;
  if (ready) return true;
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus to outlive the test
  xvfb = std::make_unique<XvfbServer>("1600x1200x24");
  if (!xvfb->ok()) {
    error = xvfb->error() + " (the xvfb package provides Xvfb)";
    return false;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "gtk_init failed on " + xvfb->display();
    return false;
  }
  gtk::claim_main_context();
  ready = true;
  return true;
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Wake at least every 20 ms, so the deadline is looked at.
    bool fired = false;
    guint wake = g_timeout_add(
        20, [](gpointer f) { *static_cast<bool*>(f) = true; return G_SOURCE_REMOVE; }, &fired);
    g_main_context_iteration(nullptr, TRUE);
    if (!fired) g_source_remove(wake);
  }
  return true;
}

std::string run_in_page(WebKitWebView* view, const std::string& body) {
  std::optional<std::string> result;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* res, gpointer data) {
        auto* out = static_cast<std::optional<std::string>*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(object), res, &error);
        if (value == nullptr) {
          *out = std::string("error: ") + (error != nullptr ? error->message : "?");
          if (error != nullptr) g_error_free(error);
          return;
        }
        gtk::GCharPtr json(jsc_value_to_json(value, 0));
        *out = json ? json.get() : "undefined";
        g_object_unref(value);
      },
      &result);
  if (!pump_until([&] { return result.has_value(); })) return "error: timed out";
  return *result;
}

gtk::PageLookup pages_from(std::map<std::string, std::pair<std::string, std::string>> files) {
  return [files = std::move(files)](std::string_view path) -> Result<gtk::ServedPage> {
    auto it = files.find(std::string(path));
    if (it == files.end()) return fail("No page " + std::string(path));
    return gtk::ServedPage{it->second.first, it->second.second};
  };
}

gtk::PageLookup test_pages() {
  return pages_from({
      {"/index.html",
       {"text/html",
        "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Ferrowatch</title>"
        "<script type=\"module\" crossorigin src=\"./assets/index-test.js\"></script></head>"
        "<body><div id=\"root\"></div></body></html>"}},
      {"/assets/index-test.js",
       {"text/javascript",
        "window.__events = [];\n"
        "window.__ferrowatchEvent = (event, payload) => { window.__events.push({event, payload}); };\n"
        "window.__moduleRan = true;\n"}},
  });
}

}  // namespace fw::test
