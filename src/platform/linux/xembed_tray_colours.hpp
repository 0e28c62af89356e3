#pragma once
// System Tray Protocol: a tray manager may put its colours (foreground,
// error, warning, success) on its selection window as
// _NET_SYSTEM_TRAY_COLORS; GTK's tray icon then draws symbolic icons in
// that foreground.

namespace fw {

// Whether the manager of the default screen's tray announces its colours.
// False without an X11 display or a tray manager.
bool tray_manager_announces_colours();

}  // namespace fw
