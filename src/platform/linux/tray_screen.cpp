/*
 * Locates monitors and the pointer in physical pixels. Each monitor's GDK geometry and work area,
 * which come in logical pixels, are multiplied by its scale factor before a point is tested
 * against them. The pointer position is scaled by the factor of the monitor under it.
 */
#include "platform/linux/tray_screen.hpp"

#include <gdk/gdk.h>

namespace fw {
namespace {

struct MonitorBox {
  GdkRectangle geometry{};  // physical
  GdkRectangle workarea{};  // physical
  int scale = 1;
};

// Example: a rect 1920 wide at x 1920 with scale 2 becomes 3840 wide at x 3840.
GdkRectangle scaled(GdkRectangle r, int s) { return {r.x * s, r.y * s, r.width * s, r.height * s}; }

bool holds(const GdkRectangle& r, double x, double y) {
  // Right and bottom edges are excluded, so a point on a shared edge belongs to one monitor only.
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

std::optional<MonitorBox> monitor_holding(double x, double y) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    MonitorBox box;
    box.scale = gdk_monitor_get_scale_factor(monitor);
    gdk_monitor_get_geometry(monitor, &box.geometry);
    gdk_monitor_get_workarea(monitor, &box.workarea);
    box.geometry = scaled(box.geometry, box.scale);
    box.workarea = scaled(box.workarea, box.scale);
    // The first monitor in GDK's order whose scaled geometry holds the point wins.
    if (holds(box.geometry, x, y)) return box;
  }
  return std::nullopt;
}

}  // namespace

std::optional<WorkArea> work_area_at(double x, double y) {
  auto box = monitor_holding(x, y);
  if (!box) return std::nullopt;
  const GdkRectangle& w = box->workarea;
  return WorkArea{static_cast<double>(w.x), static_cast<double>(w.y), static_cast<double>(w.width),
                  static_cast<double>(w.height), static_cast<double>(box->scale)};
}

bool point_on_any_monitor(double x, double y) { return monitor_holding(x, y).has_value(); }

std::optional<ScreenPoint> pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  const int s = scale_at_logical(x, y);
  return ScreenPoint{static_cast<double>(x * s), static_cast<double>(y * s)};
}

int scale_at_logical(int x, int y) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 1;
  // The lookup takes logical coordinates, so pointer_position passes the unscaled pointer
  // position.
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

}  // namespace fw
