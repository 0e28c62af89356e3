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
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "tray/click_pairing.hpp"
#include "tray/panel_shade.hpp"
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
  // Milliseconds of a monotonic clock for telling double clicks; unset
  // means GLib's monotonic time.
  std::function<std::int64_t()> clock_ms;
  // The double-click time; 0 means the desktop's (gtk-double-click-time).
  std::int64_t double_click_ms = 0;
  // Where the symbolic icon is written for hosts that load it by name;
  // empty means default_tray_icon_folder().
  std::string icon_folder;
};

class StatusNotifierItem;
class DbusMenuExport;
class DesktopShade;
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
  // The folder named as IconThemePath; empty when it could not be written.
  const std::string& icon_folder() const { return icon_folder_; }

 private:
  friend Result<std::shared_ptr<LinuxTray>> create_linux_tray(TrayContext, LinuxTrayOptions);
  LinuxTray(TrayContext context, const LinuxTrayOptions& options);
  void on_activate(int x, int y);
  // A left click on the icon, from either kind of tray.
  void on_left_click(IconRect rect);
  void on_watcher_changed(bool registered);
  void on_menu_choice(const std::string& id);
  // The pixels of the glyph for a panel of that shade: ARGB32 for the item.
  std::vector<std::uint8_t> pixmap_for(PanelShade shade) const;
  void on_shade_changed(PanelShade shade);
  void add_xembed_icon(bool watcher);
  Result<void> add_status_notifier_item(GDBusConnection* bus);

  TrayController controller_;
  std::function<std::int64_t()> clock_ms_;
  ClickPairing clicks_;
  bool registered_ = false;
  std::vector<std::uint8_t> glyph_rgba_;
  std::uint32_t glyph_size_ = 0;
  std::string icon_folder_;
  std::unique_ptr<DesktopShade> shade_;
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
