#pragma once
// The test's own look at the X server: the top-level windows (direct
// children of the root window, as there is no window manager) and a close
// request like a window manager's close button.

#include <array>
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

// Sends WM_DELETE_WINDOW to the window.
void request_close(unsigned long window);

}  // namespace fw::test
