#pragma once
// Where the popup goes when the tray icon is clicked: centred under the
// icon, then kept inside the work area of the monitor under the icon.

#include <cstdint>
#include <optional>

#include "tray/popup_window_ops.hpp"

namespace fw {

inline constexpr double POPUP_WIDTH = 360.0;
inline constexpr double POPUP_HEIGHT = 520.0;

// The icon's rectangle as the tray reports it: physical pixels, origin at
// the top-left corner of the screen, y growing downwards.
struct IconRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct PopupPoint {
  double x = 0;
  double y = 0;
  bool operator==(const PopupPoint&) const = default;
};

// The usable part of a monitor (panels excluded), in the icon rectangle's
// units; `scale` is the monitor's scale factor, by which the popup's logical
// size is multiplied to compare it with the area.
struct WorkArea {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double scale = 1;
};

// x = icon x + width * 0.5 - 180 (half the popup's width), y = icon y + height.
PopupPoint popup_anchor(const IconRect& icon);

// Moves `p` the least distance that keeps the whole popup inside `area`; an
// area smaller than the popup keeps its top-left corner.
PopupPoint clamp_onto_work_area(PopupPoint p, const WorkArea& area);

// Nearest whole number, halves away from zero, saturated to 32 bits.
std::int32_t round_to_pixel(double v);
PhysicalPoint to_physical(PopupPoint p);

}  // namespace fw
