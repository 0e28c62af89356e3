#pragma once
// The tray's two handlers: icon events (a left click toggles the popup) and
// menu choices. Both run on the main thread, one event at a time.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "tray/popup_placement.hpp"
#include "tray/tray_context.hpp"
#include "tray/tray_menu.hpp"

namespace fw {

enum class TrayIconEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
enum class ButtonState { up, down };

struct TrayIconEvent {
  TrayIconEventKind kind = TrayIconEventKind::click;
  MouseButton button = MouseButton::left;
  ButtonState state = ButtonState::up;
  IconRect rect;
};

// The work area of the monitor that holds a point (icon units), if any.
using WorkAreaLookup = std::function<std::optional<WorkArea>(double x, double y)>;

// Shows, hides or re-creates the popup with its top-left corner at `at`.
void toggle_popup(PopupWindowOps& popup, PopupPoint at);

class TrayController {
 public:
  TrayController(TrayContext context, WorkAreaLookup work_area_at);

  // The platform tray, once built: "Pause Tracking" rebuilds its menu.
  void attach_menu_host(std::weak_ptr<TrayMenuHost> host) { menu_host_ = std::move(host); }

  void on_tray_icon_event(const TrayIconEvent& event);
  void on_tray_menu_event(std::string_view id);

  const TrayContext& context() const { return context_; }

 private:
  void open_settings_from_menu();

  TrayContext context_;
  WorkAreaLookup work_area_at_;
  std::weak_ptr<TrayMenuHost> menu_host_;
};

}  // namespace fw
