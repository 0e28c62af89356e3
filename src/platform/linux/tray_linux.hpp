#pragma once
// The tray on Linux desktops. A StatusNotifierItem of our own on the session
// bus (object /StatusNotifierItem, ItemIsMenu false, so that hosts send a
// left click as Activate and a right click as ContextMenu), with its menu
// exported through libdbusmenu at /MenuBar; registered with every
// org.kde.StatusNotifierWatcher that appears. While no watcher is there, an
// X11 session gets an XEmbed icon (GtkStatusIcon) instead.
//
// Main thread only: build, handlers and menu changes all run on the GTK main
// loop (GLib's default main context).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tray/tray_context.hpp"
#include "util/result.hpp"

namespace fw {

struct LinuxTrayOptions {
  // Raw RGBA rows, `icon_size` square; empty means the built-in tray image.
  std::span<const unsigned char> icon_rgba;
  std::uint32_t icon_size = 44;
  // Whether an XEmbed icon may stand in while no watcher is present.
  bool allow_xembed = true;
};

class LinuxTray;

// Builds the tray. Fails when neither a session bus nor an X11 display is
// available, or when the icon or the menu cannot be built.
Result<std::shared_ptr<LinuxTray>> create_linux_tray(TrayContext context,
                                                     LinuxTrayOptions options = {});

// The set-up hook's tray: builds it, keeps it until the process ends and
// returns its id ("main"). The caller logs the outcome.
Result<std::string> build_tray(TrayContext context);

}  // namespace fw
