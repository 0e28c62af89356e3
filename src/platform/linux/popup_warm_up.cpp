#include "platform/linux/popup_warm_up.hpp"

namespace fw::gtk {
namespace {

constexpr const char* drawing_unseen_key = "ferrowatch-drawing-unseen";

// A frame callback runs only while the page renders; the second one comes
// after the first frame has been drawn. An isolated world keeps the page's
// own globals untouched.
constexpr const char* two_frames_body =
    "await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));";
constexpr const char* warm_up_world = "ferrowatch-warm-up";

void on_frames_drawn(GObject* source, GAsyncResult* result, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(source);
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, nullptr);
  if (value != nullptr) g_object_unref(value);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(toplevel)) end_drawing_unseen(GTK_WINDOW(toplevel));
  g_object_unref(view);
}

}  // namespace

void draw_unseen_once(GtkWindow* window, WebKitWebView* view) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native == nullptr || gtk_widget_get_visible(GTK_WIDGET(window))) return;
  gdk_window_set_override_redirect(native, TRUE);
  g_object_set_data(G_OBJECT(window), drawing_unseen_key, GINT_TO_POINTER(1));
  gtk_widget_show(GTK_WIDGET(window));
  webkit_web_view_call_async_javascript_function(view, two_frames_body, -1, nullptr, warm_up_world, nullptr,
                                                 nullptr, on_frames_drawn, g_object_ref(view));
}

bool drawing_unseen(GtkWindow* window) {
  return g_object_get_data(G_OBJECT(window), drawing_unseen_key) != nullptr;
}

void end_drawing_unseen(GtkWindow* window) {
  if (!drawing_unseen(window)) return;
  g_object_set_data(G_OBJECT(window), drawing_unseen_key, nullptr);
  gtk_widget_hide(GTK_WIDGET(window));
  if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_set_override_redirect(native, FALSE);
}

}  // namespace fw::gtk
