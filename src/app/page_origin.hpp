#pragma once
// The application's own origin: the built-in pages are served under a custom
// URI scheme of the web view, and only pages of this origin may call the
// native side or be navigated to.

#include <optional>
#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view PAGE_SCHEME = "ferrowatch";
inline constexpr std::string_view PAGE_HOST = "localhost";
// "ferrowatch://localhost": what the pages see as location.origin.
inline constexpr std::string_view PAGE_ORIGIN = "ferrowatch://localhost";

// The address of a built-in page, e.g. "index.html#/detail" gives
// "ferrowatch://localhost/index.html#/detail".
std::string page_address(std::string_view page);

// True when `uri` lies in the application's origin: it starts with
// "ferrowatch://localhost/" exactly (WebKit hands out normalised URIs, so a
// different case, a port, user information or another host is another origin).
bool is_app_origin_uri(std::string_view uri);

}  // namespace fw
