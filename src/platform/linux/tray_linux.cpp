#include "platform/linux/tray_linux.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/linux/tray_menus.hpp"
#include "platform/linux/tray_screen.hpp"
#include "platform/linux/tray_sni.hpp"
#include "platform/linux/tray_xembed.hpp"
#include "shell/embedded_images.hpp"
#include "tray/tray_icon_pixels.hpp"

namespace fw {
namespace {

bool watcher_on_bus(GDBusConnection* bus) {
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      -1, nullptr, nullptr);
  gboolean has = FALSE;
  if (reply) g_variant_get(reply, "(b)", &has);
  return has != FALSE;
}

// ARGB32 (network order) back to the RGBA rows GdkPixbuf takes.
std::vector<std::uint8_t> argb_to_rgba(const std::vector<std::uint8_t>& argb) {
  std::vector<std::uint8_t> rgba(argb.size());
  for (std::size_t i = 0; i + 3 < argb.size(); i += 4) {
    rgba[i] = argb[i + 1];
    rgba[i + 1] = argb[i + 2];
    rgba[i + 2] = argb[i + 3];
    rgba[i + 3] = argb[i];
  }
  return rgba;
}

}  // namespace

LinuxTray::LinuxTray(TrayContext context) : controller_(std::move(context), &work_area_at) {}

LinuxTray::~LinuxTray() = default;

std::string LinuxTray::status_notifier_bus_name() const { return item_ ? item_->bus_name() : std::string(); }

Result<void> LinuxTray::set_menu(const std::vector<TrayMenuItem>& items) {
  if (dbus_menu_) dbus_menu_->set_items(items);
  if (gtk_menu_) gtk_menu_->set_items(items);
  return success();
}

void LinuxTray::on_activate(int x, int y) {
  // Hosts do not all send a usable point (some send 0, 0; Waybar sends
  // widget-local values): then the pointer, which is on the icon, serves.
  ScreenPoint at{static_cast<double>(x), static_cast<double>(y)};
  if ((x == 0 && y == 0) || !point_on_any_monitor(at.x, at.y)) {
    if (auto pointer = pointer_position()) at = *pointer;
  }
  controller_.on_tray_icon_event(
      {TrayIconEventKind::click, MouseButton::left, ButtonState::up, IconRect{at.x, at.y, 0, 0}});
}

void LinuxTray::on_watcher_changed(bool registered) {
  registered_ = registered;
  // One icon at a time: the XEmbed icon only while no watcher shows ours.
  if (xembed_) xembed_->set_visible(!registered);
}

void LinuxTray::on_menu_choice(const std::string& id) { controller_.on_tray_menu_event(id); }

Result<std::shared_ptr<LinuxTray>> create_linux_tray(TrayContext context, LinuxTrayOptions options) {
  if (options.icon_rgba.empty()) {
    options.icon_rgba = TRAY_ICON_RGBA;
    options.icon_size = TRAY_ICON_SIZE;
  }
  if (options.icon_rgba.size() != std::size_t{options.icon_size} * options.icon_size * 4) {
    return fail("The tray image is not " + std::to_string(options.icon_size) + " x " +
                std::to_string(options.icon_size) + " RGBA pixels");
  }
  GdkDisplay* display = gdk_display_get_default();
  const bool x11 = display && GDK_IS_X11_DISPLAY(display);
  const bool xembed = x11 && options.allow_xembed;
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  const bool watcher = bus && watcher_on_bus(bus);
  if (!watcher && !xembed) {
    return fail(bus ? "No StatusNotifierWatcher on the session bus and no X11 display for an XEmbed tray"
                    : "No session bus and no X11 display for an XEmbed tray");
  }

  std::shared_ptr<LinuxTray> tray(new LinuxTray(std::move(context)));
  auto choice = [raw = tray.get()](const std::string& id) { raw->on_menu_choice(id); };
  std::vector<std::uint8_t> argb = tray_icon_argb32_with_halo(options.icon_rgba, options.icon_size);
  if (display) tray->gtk_menu_ = std::make_unique<GtkTrayMenu>(choice);
  if (xembed) {
    LinuxTray* raw = tray.get();
    XEmbedIcon::Handlers handlers{
        [raw](IconRect rect) {
          raw->controller_.on_tray_icon_event(
              {TrayIconEventKind::click, MouseButton::left, ButtonState::up, rect});
        },
        [raw] {
          if (raw->gtk_menu_) raw->gtk_menu_->popup_at_pointer();
        }};
    tray->xembed_ = std::make_unique<XEmbedIcon>(argb_to_rgba(argb), options.icon_size, std::move(handlers));
    tray->xembed_->set_visible(!watcher);
  }
  if (bus) {
    tray->dbus_menu_ = std::make_unique<DbusMenuExport>("/MenuBar", choice);
    LinuxTray* raw = tray.get();
    StatusNotifierItem::Handlers handlers{
        [raw](int x, int y) { raw->on_activate(x, y); },
        [raw](int, int) {
          if (raw->gtk_menu_) raw->gtk_menu_->popup_at_pointer();
        },
        [raw](bool registered) { raw->on_watcher_changed(registered); }};
    auto item = StatusNotifierItem::create(bus, std::move(argb), options.icon_size, std::move(handlers));
    if (!item && !xembed) return std::move(item).take_error();
    if (item) tray->item_ = std::move(item).value();
  }
  (void)tray->set_menu(tray_menu_items(TrackingAction::pause));
  tray->controller_.attach_menu_host(tray);
  return tray;
}

Result<std::string> build_tray(TrayContext context) {
  auto tray = create_linux_tray(std::move(context));
  if (!tray) return std::move(tray).take_error();
  // The tray lives as long as the process; it is never torn down.
  static auto* keep = new std::shared_ptr<LinuxTray>();
  *keep = std::move(tray).value();
  return std::string(TRAY_ID);
}

}  // namespace fw
