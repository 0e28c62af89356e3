/*
 * Wraps a GtkStatusIcon as an XEmbed tray icon that passes primary-button releases and popup-menu
 * requests to the owner's handlers. A release carries the icon's rectangle in physical pixels.
 * choose_source picks between the named symbolic icon and a pixbuf built from the stored RGBA
 * pixels. It runs at construction, on every pixel update and each time the embedded property
 * changes, because the name is used only while the icon is embedded, the tray manager announces
 * colours and the theme can find the icon. GTK reports geometry in logical pixels, which are
 * multiplied by the scale of the monitor at that point.
 */
#include "platform/linux/tray_xembed.hpp"

#include <gtk/gtk.h>

#include <vector>

#include "platform/linux/tray_screen.hpp"
#include "platform/linux/xembed_tray_colours.hpp"

// GtkStatusIcon is deprecated in GTK 3 but remains the XEmbed tray client of
// GTK 3 and works with every XEmbed tray manager.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace fw {

gboolean XEmbedIcon::on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* me = static_cast<XEmbedIcon*>(self);
  // Other buttons, or a missing handler, return FALSE so the release goes on to GTK's own
  // handling.
  if (event->button != GDK_BUTTON_PRIMARY || !me->handlers_.left_release) return FALSE;
  auto rect = me->geometry();
  if (!rect) {
    // Not embedded (yet): the pointer stands in for the icon.
    const int s = scale_at_logical(static_cast<int>(event->x_root), static_cast<int>(event->y_root));
    // For example, a pointer at logical (100, 50) on a scale-2 monitor gives a rectangle at (200,
    // 100) with zero width and height.
    rect = IconRect{event->x_root * s, event->y_root * s, 0, 0};
  }
  me->handlers_.left_release(*rect);
  return TRUE;
}

void XEmbedIcon::on_popup_menu(GtkStatusIcon*, guint, guint, gpointer self) {
  auto* me = static_cast<XEmbedIcon*>(self);
  if (me->handlers_.menu) me->handlers_.menu();
}

void XEmbedIcon::on_embedded(gpointer, gpointer, gpointer self) { static_cast<XEmbedIcon*>(self)->choose_source(); }

XEmbedIcon::XEmbedIcon(std::span<const std::uint8_t> rgba, std::uint32_t size, std::string icon_name,
                       Handlers handlers)
    : icon_(gtk_status_icon_new()),
      rgba_(rgba.begin(), rgba.end()),
      size_(static_cast<int>(size)),
      icon_name_(std::move(icon_name)),
      handlers_(std::move(handlers)) {
  choose_source();
  gtk_status_icon_set_tooltip_text(icon_, "Ferrowatch");
  gtk_status_icon_set_title(icon_, "Ferrowatch");
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_popup_menu), this);
  // Each embedding may be into another tray manager.
  g_signal_connect(icon_, "notify::embedded", G_CALLBACK(on_embedded), this);
}

void XEmbedIcon::set_pixels(std::span<const std::uint8_t> rgba) {
  rgba_.assign(rgba.begin(), rgba.end());
  choose_source();
}

bool XEmbedIcon::shows_icon_name() const {
  return gtk_status_icon_get_storage_type(icon_) == GTK_IMAGE_ICON_NAME;
}

// GTK 3's gtk_icon_theme_has_icon does not see unthemed icons (files at the
// top of a search-path folder, as ours is); a lookup does.
bool XEmbedIcon::icon_found() const {
  // The size only steers the lookup; all that matters is whether any icon info comes back.
  GtkIconInfo* info = gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), icon_name_.c_str(), 16,
                                                 static_cast<GtkIconLookupFlags>(0));
  if (info == nullptr) return false;
  g_object_unref(info);
  return true;
}

void XEmbedIcon::choose_source() {
  // Before embedding, this is false, so the pixels are shown until notify::embedded runs it again.
  const bool by_name = !icon_name_.empty() && embedded() && tray_manager_announces_colours() && icon_found();
  if (by_name) {
    gtk_status_icon_set_from_icon_name(icon_, icon_name_.c_str());
    return;
  }
  // The pixbuf uses the buffer without copying it, so it gets its own heap copy, which the destroy
  // callback frees when the last pixbuf reference goes. set_pixels can then reassign rgba_ while
  // the old pixels are still on screen.
  auto* copy = new std::vector<std::uint8_t>(rgba_);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
      copy->data(), GDK_COLORSPACE_RGB, TRUE, 8, size_, size_, size_ * 4,
      [](guchar*, gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, copy);
  gtk_status_icon_set_from_pixbuf(icon_, pixbuf);
  // The status icon holds its own reference to the pixbuf, so ours is dropped here.
  g_object_unref(pixbuf);
}

XEmbedIcon::~XEmbedIcon() {
  // Disconnecting first keeps hiding and unreferencing from calling back into an object being
  // destroyed.
  g_signal_handlers_disconnect_by_data(icon_, this);
  gtk_status_icon_set_visible(icon_, FALSE);
  g_object_unref(icon_);
}

void XEmbedIcon::set_visible(bool visible) { gtk_status_icon_set_visible(icon_, visible ? TRUE : FALSE); }
bool XEmbedIcon::visible() const { return gtk_status_icon_get_visible(icon_) != FALSE; }
bool XEmbedIcon::embedded() const { return gtk_status_icon_is_embedded(icon_) != FALSE; }

std::optional<IconRect> XEmbedIcon::geometry() const {
  GdkRectangle area{};
  if (!gtk_status_icon_get_geometry(icon_, nullptr, &area, nullptr)) return std::nullopt;
  const int s = scale_at_logical(area.x, area.y);
  // For example, an area of (10, 20, 24, 24) at scale 2 becomes (20, 40, 48, 48).
  return IconRect{static_cast<double>(area.x * s), static_cast<double>(area.y * s),
                  static_cast<double>(area.width * s), static_cast<double>(area.height * s)};
}

}  // namespace fw

G_GNUC_END_IGNORE_DEPRECATIONS
