#include "tray/tray_menu.hpp"

namespace fw {

std::vector<TrayMenuItem> tray_menu_items(TrackingAction first) {
  return {
      {"pause", first == TrackingAction::pause ? "Pause Tracking" : "Resume Tracking"},
      {"settings", "Settings..."},
      {"check_updates", "Check for Updates..."},
      {"dashboard", "Open Dashboard"},
      {"quit", "Quit Ferrowatch"},
  };
}

}  // namespace fw
