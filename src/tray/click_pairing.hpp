#pragma once
// Tray hosts report a double click on the icon in two ways. GNOME's
// AppIndicator host keeps a single click for the menu and calls Activate
// once, on the second press of a double click. xfce4-panel, Plasma, Waybar
// and XEmbed trays report every click, so a double click arrives as two
// clicks in a row. Taking the second click of such a pair as the double
// click, which the tray ignores, makes a double click toggle the popup once
// on every desktop.

#include <cstdint>
#include <optional>

#include "tray/tray_controller.hpp"

namespace fw {

class ClickPairing {
 public:
  // `double_click_ms`: the desktop's double-click time.
  explicit ClickPairing(std::int64_t double_click_ms) : double_click_ms_(double_click_ms) {}

  // A left click at `now_ms` (a monotonic clock): `click`, or `double_click`
  // when it follows a click within the double-click time. A pair is
  // complete after its second click: the next one starts a new pair.
  TrayIconEventKind classify(std::int64_t now_ms);

 private:
  std::int64_t double_click_ms_;
  std::optional<std::int64_t> first_click_ms_;
};

}  // namespace fw
