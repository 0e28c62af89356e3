#pragma once
// The test's own look at the X server: the top-level windows (direct
// children of the root window, as there is no window manager), the windows a
// window manager manages, and a close request like a window manager's close
// button.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace fw::test {

struct XTopLevel {
  unsigned long id = 0;
  std::string title;  // _NET_WM_NAME, else WM_NAME
  std::string wm_class;  // the class part of WM_CLASS
  // Relative to the root window (under a window manager: of the client
  // window inside its frame).
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool mapped = false;
  // _GTK_FRAME_EXTENTS: left, right, top, bottom (client-side decorations).
  std::array<long, 4> frame{0, 0, 0, 0};
  int content_width() const { return width - static_cast<int>(frame[0] + frame[1]); }
  int content_height() const { return height - static_cast<int>(frame[2] + frame[3]); }
  // Where the visible window (without GTK's shadow margins) begins.
  int content_x() const { return x + static_cast<int>(frame[0]); }
  int content_y() const { return y + static_cast<int>(frame[2]); }
};

// On $DISPLAY; empty when it cannot be opened.
std::vector<XTopLevel> list_top_levels();

// The windows of the window manager's _NET_CLIENT_LIST (EWMH), in the order
// they were mapped; empty without a window manager.
std::vector<XTopLevel> list_managed_windows();

// Whether the X selection `name` (_NET_WM_CM_S0, _NET_SYSTEM_TRAY_S0) has an
// owner.
bool selection_has_owner(const std::string& name);

// The application's window (titled "Ferrowatch") whose inside is `width` x
// `height`. A client-side decorated window (the detail window) is wider by
// its frame: without a window manager GTK sets no _GTK_FRAME_EXTENTS, so a
// frame of the same width all round (at most 8 px, the resize border) is
// allowed.
std::optional<XTopLevel> find_app_window(int width, int height);

// Asks for the window to be `width` x `height`, as another client may: under
// a window manager the request goes to it, which applies the size hints.
void request_resize(unsigned long window, int width, int height);

// Sends WM_DELETE_WINDOW to the window.
void request_close(unsigned long window);

}  // namespace fw::test
