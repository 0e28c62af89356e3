#pragma once
// What the in-process shell tests share: one Xvfb and one GTK session per
// test process, a main loop pumped by the test thread, and scripts run in a
// web view with their result read back.

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "platform/linux/page_scheme.hpp"

namespace fw::test {

// Starts Xvfb (once) and initialises GTK on it; false with a message in
// `error` when that fails.
bool start_gtk_session(std::string& error);

// Iterates the default main context until `done` holds or `timeout` passes;
// the deadline only bounds a failure, so it allows for a loaded machine.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs `body` as an async function in the view's page; the JSON of what it
// returns, or "error: <message>" when it throws.
std::string run_in_page(WebKitWebView* view, const std::string& body);

// Serves a fixed set of files: path -> (content type, body).
gtk::PageLookup pages_from(std::map<std::string, std::pair<std::string, std::string>> files);

// A page in the shape of the built-in ones: index.html loading one module
// script that records delivered events in window.__events.
gtk::PageLookup test_pages();

}  // namespace fw::test
