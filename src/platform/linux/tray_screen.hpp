#pragma once
// Monitors and the pointer in physical pixels (X11 root-window units), the
// units a StatusNotifierItem host reports its click in. GDK works in
// logical pixels; each figure is multiplied by its monitor's scale factor.

#include <optional>

#include "tray/popup_placement.hpp"

namespace fw {

struct ScreenPoint {
  double x = 0;
  double y = 0;
};

// The work area of the monitor holding (x, y); none without a display or
// when no monitor holds the point.
std::optional<WorkArea> work_area_at(double x, double y);
bool point_on_any_monitor(double x, double y);
std::optional<ScreenPoint> pointer_position();
// The scale factor of the monitor holding the logical point (x, y), else 1.
int scale_at_logical(int x, int y);

}  // namespace fw
