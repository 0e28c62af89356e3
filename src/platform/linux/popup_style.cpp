#include "platform/linux/popup_style.hpp"

#include <webkit2/webkit2.h>

#include <cmath>

#include "platform/linux/gobject_util.hpp"

namespace fw::gtk {
namespace {

constexpr double corner_radius = 12.0;

void rounded_rectangle(cairo_t* cr, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The box draws its child into a group, which is then painted through the
// rounded outline. A clip set on the web view's own cairo context does not
// round it: WebKit paints its backing store to the view's whole area. GTK
// saves and restores the context around each draw handler, so the group
// begins and ends in this one handler, which draws the child itself.
gboolean draw_rounded(GtkWidget* box, cairo_t* cr, gpointer) {
  cairo_push_group(cr);
  gtk_container_forall(
      GTK_CONTAINER(box),
      [](GtkWidget* child, gpointer data) {
        auto* c = static_cast<cairo_t*>(data);
        gtk_container_propagate_draw(GTK_CONTAINER(gtk_widget_get_parent(child)), child, c);
      },
      cr);
  cairo_pattern_t* content = cairo_pop_group(cr);
  rounded_rectangle(cr, gtk_widget_get_allocated_width(box), gtk_widget_get_allocated_height(box),
                    corner_radius);
  cairo_clip(cr);
  cairo_set_source(cr, content);
  cairo_paint(cr);
  cairo_pattern_destroy(content);
  return TRUE;
}

}  // namespace

GtkWidget* style_popup_window(GtkWindow* window, GtkWidget* content) {
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  if (rgba == nullptr || !gdk_screen_is_composited(screen)) {
    gtk_window_set_decorated(window, FALSE);
    return content;
  }
  gtk_widget_set_visual(GTK_WIDGET(window), rgba);
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window)), "ferrowatch-popup");
  // GTK draws the shadow of a client-side decorated window only; a title
  // bar that is never shown gives one without any visible decoration. Its
  // margins lie outside the content, in the window's transparent border.
  GtkWidget* no_title_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_no_show_all(no_title_bar, TRUE);
  gtk_window_set_titlebar(window, no_title_bar);
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(content), &clear);
  GtkWidget* rounded = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(rounded), content, TRUE, TRUE, 0);
  connect_signal(rounded, "draw", +draw_rounded, nullptr);
  return rounded;
}

}  // namespace fw::gtk
