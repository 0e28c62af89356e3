#include "tray/popup_placement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fw {
namespace {

// One axis: the least move that keeps [p, p + size) inside [start, start + length).
double clamp_axis(double p, double size, double start, double length) {
  if (length <= size) return start;
  return std::clamp(p, start, start + length - size);
}

}  // namespace

PopupPoint popup_anchor(const IconRect& icon) {
  return {icon.x + icon.width * 0.5 - POPUP_WIDTH / 2, icon.y + icon.height};
}

PopupPoint clamp_onto_work_area(PopupPoint p, const WorkArea& area) {
  return {clamp_axis(p.x, POPUP_WIDTH * area.scale, area.x, area.width),
          clamp_axis(p.y, POPUP_HEIGHT * area.scale, area.y, area.height)};
}

std::int32_t round_to_pixel(double v) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  if (std::isnan(v)) return 0;
  // std::round takes halves away from zero.
  return static_cast<std::int32_t>(std::clamp(std::round(v), lo, hi));
}

PhysicalPoint to_physical(PopupPoint p) { return {round_to_pixel(p.x), round_to_pixel(p.y)}; }

}  // namespace fw
