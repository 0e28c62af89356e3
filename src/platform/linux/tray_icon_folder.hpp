#pragma once
// The folder that a StatusNotifierItem names as its IconThemePath: the
// tray's symbolic icon, written at run time as an unthemed icon at the
// folder's top level, where hosts that load icons by name find it
// (xfce4-panel, GNOME's AppIndicator host and Plasma all search that level;
// Plasma prefers a folder named "icons").

#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw {

// <user runtime directory>/ferrowatch/icons: $XDG_RUNTIME_DIR, else GLib's
// stand-in for it (the user's cache directory).
std::string default_tray_icon_folder();

// Writes `svg` as <folder>/<name>.svg (the folder made private to the user
// if it is new); returns the folder, or why it could not be written.
Result<std::string> write_tray_icon_folder(std::span<const unsigned char> svg, std::string_view name,
                                           const std::string& folder = default_tray_icon_folder());

}  // namespace fw
