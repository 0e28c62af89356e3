#pragma once
// One connection to the X server for the window tracker: the active window's
// identifying properties (EWMH) and the idle time (XScreenSaver extension).
// Every call takes the connection's lock, so two threads may call at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace fw {

// Raw property bytes of the active client window; none when absent or empty.
struct X11WindowIdentity {
  std::optional<std::string> gtk_application_id;  // _GTK_APPLICATION_ID
  std::optional<std::string> kde_desktop_file;    // _KDE_NET_WM_DESKTOP_FILE
  std::optional<std::string> wm_instance;         // WM_CLASS, first part
  std::optional<std::string> wm_class;            // WM_CLASS, second part
};

class X11Session {
 public:
  // Connects to $DISPLAY; none when there is no display to connect to.
  static std::unique_ptr<X11Session> open();
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  // The root window's _NET_ACTIVE_WINDOW; without a window manager (no such
  // property) the client window holding the input focus. None when no window
  // is active or it vanished while being read.
  std::optional<X11WindowIdentity> active_window_identity();

  // Milliseconds since the last input event; none without the extension.
  std::optional<std::uint64_t> idle_milliseconds();

  struct Impl;

 private:
  explicit X11Session(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
