#pragma once
// The tray menu: five plain items, always enabled, no separators, no
// shortcuts. Only the first item's text changes, after a pause or resume.

#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace fw {

inline constexpr std::string_view TRAY_ID = "main";
inline constexpr std::string_view TRAY_TOOLTIP = "Ferrowatch";

struct TrayMenuItem {
  std::string id;
  std::string text;
  bool operator==(const TrayMenuItem&) const = default;
};

enum class TrackingAction { pause, resume };

// The five items in menu order; the first offers `first`. The menu built at
// start-up offers TrackingAction::pause.
std::vector<TrayMenuItem> tray_menu_items(TrackingAction first);

// The tray as far as the menu goes; the platform tray implements it.
class TrayMenuHost {
 public:
  virtual ~TrayMenuHost() = default;
  // Main thread only. Replaces the whole menu with `items`.
  virtual Result<void> set_menu(const std::vector<TrayMenuItem>& items) = 0;
};

}  // namespace fw
