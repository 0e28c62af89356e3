#pragma once
// The popup window as the tray's click handler uses it. The GTK shell
// implements it over its window labelled "popup"; every call is made on the
// main thread, one click at a time.

#include <cstdint>

#include "util/result.hpp"

namespace fw {

struct PhysicalPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPoint&) const = default;
};

class PopupWindowOps {
 public:
  virtual ~PopupWindowOps() = default;

  // Whether a window labelled "popup" exists now.
  virtual bool exists() = 0;
  // Builds the popup (360 x 520, not resizable, undecorated, not always on
  // top, title "Ferrowatch", page "index.html") at (x, y) in logical points,
  // created visible and focused. The error is the shell's text.
  virtual Result<void> create(double x, double y) = 0;
  // After a successful create: the popup's native styling, then its
  // focus-change handler (the one that hides it after a blur).
  virtual void style_popup_window() = 0;
  virtual void register_popup_window_events() = 0;

  virtual Result<bool> is_visible() = 0;
  virtual Result<void> hide() = 0;
  // Moves the popup's top-left corner to `point` in physical pixels.
  virtual Result<void> move_to(PhysicalPoint point) = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> focus() = 0;
};

}  // namespace fw
