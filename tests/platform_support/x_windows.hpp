#pragma once
// The test's own look at the X server: the top-level windows (direct
// children of the root window, as there is no window manager) and a close
// request like a window manager's close button.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace fw::test {

struct XTopLevel {
  unsigned long id = 0;
  std::string title;  // _NET_WM_NAME, else WM_NAME
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool mapped = false;
  // _GTK_FRAME_EXTENTS: left, right, top, bottom (client-side decorations).
  std::array<long, 4> frame{0, 0, 0, 0};
  int content_width() const { return width - static_cast<int>(frame[0] + frame[1]); }
  int content_height() const { return height - static_cast<int>(frame[2] + frame[3]); }
};

// On $DISPLAY; empty when it cannot be opened.
std::vector<XTopLevel> list_top_levels();

// The application's window (titled "Ferrowatch") whose inside is `width` x
// `height`. A client-side decorated window (the detail window) is wider by
// its frame: without a window manager GTK sets no _GTK_FRAME_EXTENTS, so a
// frame of the same width all round (at most 8 px, the resize border) is
// allowed.
std::optional<XTopLevel> find_app_window(int width, int height);

// Sends WM_DELETE_WINDOW to the window.
void request_close(unsigned long window);

}  // namespace fw::test
