/*
 * Builds the Linux tray. create_linux_tray checks the icon pixels and asks whether a
 * StatusNotifierWatcher is on the session bus and whether the display is X11. It then builds a
 * LinuxTray with a GTK pop-up menu, the symbolic icon folder, a DesktopShade that reports the
 * panel's shade, an optional XEmbed icon and, given a bus, an exported D-Bus menu and a
 * StatusNotifierItem. Clicks from either icon are timed by clock_ms_ and labelled by ClickPairing
 * before they reach the TrayController, and menu choices reach it by item id. Shade changes
 * recolour the glyph and push it to whichever icons exist.
 */
#include "platform/linux/tray_linux.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/linux/desktop_shade.hpp"
#include "platform/linux/tray_icon_folder.hpp"
#include "platform/linux/tray_menus.hpp"
#include "platform/linux/tray_screen.hpp"
#include "platform/linux/tray_sni.hpp"
#include "platform/linux/tray_xembed.hpp"
#include "shell/embedded_images.hpp"
#include "tray/tray_icon_pixels.hpp"

namespace fw {
namespace {

// This is a blocking call to the bus daemon. A failed call leaves has FALSE, so it counts as no
// watcher.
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
  // The loop stops at the last whole pixel, so trailing bytes of a size that is not a multiple of
  // 4 stay zero. Example: A,R,G,B = 255,10,20,30 becomes 10,20,30,255.
  for (std::size_t i = 0; i + 3 < argb.size(); i += 4) {
    rgba[i] = argb[i + 1];
    rgba[i + 1] = argb[i + 2];
    rgba[i + 2] = argb[i + 3];
    rgba[i + 3] = argb[i];
  }
  return rgba;
}

// GTK's tray icon looks the symbolic icon up in the default icon theme.
void add_icon_search_path(const std::string& folder) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  gchar** paths = nullptr;
  gint count = 0;
  gtk_icon_theme_get_search_path(theme, &paths, &count);
  bool known = false;
  // Checking the existing search paths first means repeated calls add the folder only once.
  for (gint i = 0; i < count; ++i) known = known || folder == paths[i];
  g_strfreev(paths);
  if (!known) gtk_icon_theme_append_search_path(theme, folder.c_str());
}

std::int64_t desktop_double_click_ms() {
  gint ms = 400;  // GTK's default
  if (GtkSettings* settings = gtk_settings_get_default()) {
    // Without settings, the 400 ms fallback stands.
    g_object_get(settings, "gtk-double-click-time", &ms, nullptr);
  }
  return ms;
}

}  // namespace

// The controller gets work_area_at to find the work area under a click. A zero or negative
// double_click_ms falls back to the desktop setting, and an unset clock falls back to GLib's
// monotonic microseconds divided down to milliseconds.
LinuxTray::LinuxTray(TrayContext context, const LinuxTrayOptions& options)
    : controller_(std::move(context), &work_area_at),
      clock_ms_(options.clock_ms ? options.clock_ms : [] { return g_get_monotonic_time() / 1000; }),
      clicks_(options.double_click_ms > 0 ? options.double_click_ms : desktop_double_click_ms()) {}

LinuxTray::~LinuxTray() = default;

std::string LinuxTray::status_notifier_bus_name() const { return item_ ? item_->bus_name() : std::string(); }

Result<void> LinuxTray::set_menu(const std::vector<TrayMenuItem>& items) {
  // Either menu may be absent: the D-Bus one without a session bus, the GTK one without a display.
  // This method always succeeds.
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
  // A zero-size rect at the click point stands for the icon, since Activate carries only a point.
  on_left_click(IconRect{at.x, at.y, 0, 0});
}

void LinuxTray::on_left_click(IconRect rect) {
  // clicks_.classify labels each left release from the current time before the controller sees it.
  controller_.on_tray_icon_event({clicks_.classify(clock_ms_()), MouseButton::left, ButtonState::up, rect});
}

void LinuxTray::on_watcher_changed(bool registered) {
  registered_ = registered;
  // One icon at a time: the XEmbed icon only while no watcher shows ours.
  if (xembed_) xembed_->set_visible(!registered);
}

void LinuxTray::on_menu_choice(const std::string& id) { controller_.on_tray_menu_event(id); }

Result<std::shared_ptr<LinuxTray>> create_linux_tray(TrayContext context, LinuxTrayOptions options) {
  // An empty span takes the built-in image and its size together, while a caller's own image keeps
  // the caller's icon_size.
  if (options.icon_rgba.empty()) {
    options.icon_rgba = TRAY_ICON_RGBA;
    options.icon_size = TRAY_ICON_SIZE;
  }
  // Example: the default size 44 needs 44 * 44 * 4 = 7744 bytes. The size_t cast makes the product
  // wide before multiplying.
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
  // At least one icon must be possible: a watcher on the session bus, or X11 with XEmbed allowed.
  if (!watcher && !xembed) {
    return fail(bus ? "No StatusNotifierWatcher on the session bus and no X11 display for an XEmbed tray"
                    : "No session bus and no X11 display for an XEmbed tray");
  }

  // The tray is made with new rather than make_shared because its constructor is private to this
  // friend.
  std::shared_ptr<LinuxTray> tray(new LinuxTray(std::move(context), options));
  // Menu callbacks hold a raw pointer, which works because the tray owns both menus and they are
  // destroyed with it.
  auto choice = [raw = tray.get()](const std::string& id) { raw->on_menu_choice(id); };
  if (display) tray->gtk_menu_ = std::make_unique<GtkTrayMenu>(choice);
  tray->glyph_rgba_.assign(options.icon_rgba.begin(), options.icon_rgba.end());
  tray->glyph_size_ = options.icon_size;
  // Without the folder the hosts get the pixels alone.
  auto folder = write_tray_icon_folder(TRAY_ICON_SYMBOLIC_SVG, TRAY_ICON_NAME,
                                       options.icon_folder.empty() ? default_tray_icon_folder() : options.icon_folder);
  // A write failure is dropped and icon_folder_ stays empty, so both icons go without a name and
  // theme path.
  if (folder) tray->icon_folder_ = std::move(folder).value();
  LinuxTray* raw = tray.get();
  // The shade must exist before either icon, because both read shade_->shade() for their first
  // pixels.
  tray->shade_ = std::make_unique<DesktopShade>(bus, [raw](PanelShade shade) { raw->on_shade_changed(shade); });
  if (xembed) tray->add_xembed_icon(watcher);
  if (bus) {
    tray->dbus_menu_ = std::make_unique<DbusMenuExport>("/MenuBar", choice);
    auto item = tray->add_status_notifier_item(bus);
    // A failed item is fatal only when no XEmbed icon stands in; otherwise the tray carries on
    // with XEmbed alone.
    if (!item && !xembed) return std::move(item).take_error();
  }
  (void)tray->set_menu(tray_menu_items(TrackingAction::pause));
  // The controller gets a shared pointer to the tray as its menu host.
  tray->controller_.attach_menu_host(tray);
  return tray;
}

std::vector<std::uint8_t> LinuxTray::pixmap_for(PanelShade shade) const {
  return tray_icon_argb32_for_panel(glyph_rgba_, glyph_size_, shade);
}

void LinuxTray::on_shade_changed(PanelShade shade) {
  std::vector<std::uint8_t> argb = pixmap_for(shade);
  // The item takes ARGB32 as it is, and the XEmbed icon takes RGBA. So the icon gets a converted
  // copy before argb is moved away.
  if (xembed_) xembed_->set_pixels(argb_to_rgba(argb));
  if (item_) item_->set_pixmap(std::move(argb));
}

void LinuxTray::add_xembed_icon(bool watcher) {
  std::string name;
  // The search path is extended only when the SVG was written; with no name, the icon shows the
  // pixels alone.
  if (!icon_folder_.empty()) {
    add_icon_search_path(icon_folder_);
    name = TRAY_ICON_NAME;
  }
  XEmbedIcon::Handlers handlers{[this](IconRect rect) { on_left_click(rect); },
                                [this] {
                                  if (gtk_menu_) gtk_menu_->popup_at_pointer();
                                }};
  // The first pixels follow the panel shade known at this moment.
  xembed_ = std::make_unique<XEmbedIcon>(argb_to_rgba(pixmap_for(shade_->shade())), glyph_size_, std::move(name),
                                         std::move(handlers));
  xembed_->set_visible(!watcher);
}

Result<void> LinuxTray::add_status_notifier_item(GDBusConnection* bus) {
  StatusNotifierItem::Handlers handlers{[this](int x, int y) { on_activate(x, y); },
                                        [this](int, int) {
                                          if (gtk_menu_) gtk_menu_->popup_at_pointer();
                                        },
                                        [this](bool registered) { on_watcher_changed(registered); }};
  // The name and the theme path are sent together, and both are empty when the folder could not be
  // written.
  StatusNotifierIcon icon{pixmap_for(shade_->shade()), glyph_size_,
                          icon_folder_.empty() ? std::string() : std::string(TRAY_ICON_NAME), icon_folder_};
  auto item = StatusNotifierItem::create(bus, std::move(icon), std::move(handlers));
  if (!item) return std::move(item).take_error();
  item_ = std::move(item).value();
  return success();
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
