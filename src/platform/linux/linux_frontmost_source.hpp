#pragma once
// The frontmost application and idle time on a Linux desktop: X11 (EWMH
// active window, XScreenSaver idle time) with the session's D-Bus idle
// monitor as the other idle source.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/desktop_entry_index.hpp"
#include "platform/linux/mutter_idle_monitor.hpp"
#include "platform/linux/x11_session.hpp"
#include "window_tracker/frontmost_source.hpp"

namespace fw {

struct LinuxSessionConfig {
  // A Wayland session: the X server (Xwayland) sees only the input that goes
  // to X clients, so its idle time is not the user's; only the D-Bus idle
  // monitor is asked. Frontmost applications are still read from Xwayland,
  // which knows the X clients only.
  bool wayland = false;
  std::optional<std::string> bus_address;  // none: the session bus
  std::vector<std::filesystem::path> application_dirs;

  // XDG_SESSION_TYPE (else WAYLAND_DISPLAY), the session bus and the XDG
  // application folders.
  static LinuxSessionConfig from_environment();
};

// The bundle identifier is the window's application id: _GTK_APPLICATION_ID,
// else _KDE_NET_WM_DESKTOP_FILE (without a trailing ".desktop", so that it
// is a desktop id like the others), else the id of the desktop entry that
// the WM_CLASS leads to (DesktopEntryIndex::find_for_window), else the
// WM_CLASS class (the instance when the class is missing or empty). When
// that names no development tool but another of the names read does (those
// ids, the entry of the WM_CLASS, the WM_CLASS class and instance), the
// first such name is the bundle identifier instead: a tool is reported
// under a name that names it, whatever launcher it came through. The name
// is that desktop entry's Name, else the tool's display name, else the same
// WM_CLASS part. The names read besides the bundle identifier are handed on
// as its other identities.
FrontmostApplication resolve_frontmost_application(const X11WindowIdentity& window,
                                                   DesktopEntryIndex& entries);

class LinuxFrontmostSource final : public FrontmostSource {
 public:
  // Connects to $DISPLAY when there is one.
  explicit LinuxFrontmostSource(LinuxSessionConfig config = LinuxSessionConfig::from_environment());

  std::optional<FrontmostApplication> frontmost_application() override;
  std::optional<double> seconds_since_last_input() override;

 private:
  bool wayland_;
  std::unique_ptr<X11Session> x11_;
  MutterIdleMonitor idle_monitor_;
  DesktopEntryIndex entries_;
};

}  // namespace fw
