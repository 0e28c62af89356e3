#include "platform/linux/tray_xembed.hpp"

#include <gtk/gtk.h>

#include <vector>

#include "platform/linux/tray_screen.hpp"

// GtkStatusIcon is deprecated in GTK 3 but remains the XEmbed tray client of
// GTK 3 and works with every XEmbed tray manager.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace fw {

gboolean XEmbedIcon::on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto* me = static_cast<XEmbedIcon*>(self);
  if (event->button != GDK_BUTTON_PRIMARY || !me->handlers_.left_release) return FALSE;
  auto rect = me->geometry();
  if (!rect) {
    // Not embedded (yet): the pointer stands in for the icon.
    const int s = scale_at_logical(static_cast<int>(event->x_root), static_cast<int>(event->y_root));
    rect = IconRect{event->x_root * s, event->y_root * s, 0, 0};
  }
  me->handlers_.left_release(*rect);
  return TRUE;
}

void XEmbedIcon::on_popup_menu(GtkStatusIcon*, guint, guint, gpointer self) {
  auto* me = static_cast<XEmbedIcon*>(self);
  if (me->handlers_.menu) me->handlers_.menu();
}

XEmbedIcon::XEmbedIcon(std::span<const std::uint8_t> rgba, std::uint32_t size, Handlers handlers)
    : icon_(gtk_status_icon_new()), handlers_(std::move(handlers)) {
  auto* copy = new std::vector<std::uint8_t>(rgba.begin(), rgba.end());
  const int side = static_cast<int>(size);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
      copy->data(), GDK_COLORSPACE_RGB, TRUE, 8, side, side, side * 4,
      [](guchar*, gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, copy);
  gtk_status_icon_set_from_pixbuf(icon_, pixbuf);
  g_object_unref(pixbuf);
  gtk_status_icon_set_tooltip_text(icon_, "Ferrowatch");
  gtk_status_icon_set_title(icon_, "Ferrowatch");
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(icon_, "popup-menu", G_CALLBACK(on_popup_menu), this);
}

XEmbedIcon::~XEmbedIcon() {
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
  return IconRect{static_cast<double>(area.x * s), static_cast<double>(area.y * s),
                  static_cast<double>(area.width * s), static_cast<double>(area.height * s)};
}

}  // namespace fw

G_GNUC_END_IGNORE_DEPRECATIONS
