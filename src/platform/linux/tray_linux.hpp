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
#include <vector>

#include "tray/tray_context.hpp"
#include "tray/tray_controller.hpp"
#include "tray/tray_menu.hpp"
#include "util/result.hpp"

namespace fw {

struct LinuxTrayOptions {
  // Raw RGBA rows, `icon_size` square; empty means the built-in tray image.
  std::span<const unsigned char> icon_rgba;
  std::uint32_t icon_size = 44;
  // Whether an XEmbed icon may stand in while no watcher is present.
  bool allow_xembed = true;
};

class StatusNotifierItem;
class DbusMenuExport;
class GtkTrayMenu;
class XEmbedIcon;

class LinuxTray : public TrayMenuHost {
 public:
  ~LinuxTray() override;
  LinuxTray(const LinuxTray&) = delete;
  LinuxTray& operator=(const LinuxTray&) = delete;

  // Rebuilds the exported menu and the pop-up menu from `items`.
  Result<void> set_menu(const std::vector<TrayMenuItem>& items) override;
  TrayController& controller() { return controller_; }

  // What the desktop sees of the tray (diagnostics and tests).
  std::string status_notifier_bus_name() const;  // empty without a session bus
  bool registered_with_watcher() const { return registered_; }
  XEmbedIcon* xembed_icon() const { return xembed_.get(); }
  GtkTrayMenu* popup_menu() const { return gtk_menu_.get(); }

 private:
  friend Result<std::shared_ptr<LinuxTray>> create_linux_tray(TrayContext, LinuxTrayOptions);
  explicit LinuxTray(TrayContext context);
  void on_activate(int x, int y);
  void on_watcher_changed(bool registered);
  void on_menu_choice(const std::string& id);

  TrayController controller_;
  bool registered_ = false;
  std::unique_ptr<DbusMenuExport> dbus_menu_;
  std::unique_ptr<GtkTrayMenu> gtk_menu_;
  std::unique_ptr<XEmbedIcon> xembed_;
  std::unique_ptr<StatusNotifierItem> item_;
};

// Builds the tray. Fails when neither a session bus nor an X11 display is
// available, or when the icon or the menu cannot be built.
Result<std::shared_ptr<LinuxTray>> create_linux_tray(TrayContext context,
                                                     LinuxTrayOptions options = {});

// The set-up hook's tray: builds it, keeps it until the process ends and
// returns its id ("main"). The caller logs the outcome.
Result<std::string> build_tray(TrayContext context);

}  // namespace fw
