#include "platform/linux/popup_warm_up.hpp"

namespace fw::gtk {
namespace {

constexpr const char* drawing_unseen_key = "ferrowatch-drawing-unseen";

// The page settles first: its start-up work (the calls it makes and the
// view it then shows) runs at full speed while it is mapped, and WebKit
// throttles the timers of a hidden page. Settled means no change to the
// document for 300 ms (at most 5 s in all); then two frame callbacks, which
// run only while the page renders, the second after a frame has been drawn.
// An isolated world keeps the page's own globals untouched; it sees the
// same document.
constexpr const char* settle_and_draw_body = R"(
await new Promise((done) => {
  let finished = false;
  let quiet = 0;
  const finish = () => {
    if (finished) return;
    finished = true;
    observer.disconnect();
    clearTimeout(quiet);
    clearTimeout(cap);
    requestAnimationFrame(() => requestAnimationFrame(done));
  };
  const settle = () => {
    clearTimeout(quiet);
    quiet = setTimeout(finish, 300);
  };
  const observer = new MutationObserver(settle);
  const cap = setTimeout(finish, 5000);
  observer.observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
  settle();
});
)";
constexpr const char* warm_up_world = "ferrowatch-warm-up";

void on_drawn(GObject* source, GAsyncResult* result, gpointer) {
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
  webkit_web_view_call_async_javascript_function(view, settle_and_draw_body, -1, nullptr, warm_up_world, nullptr,
                                                 nullptr, on_drawn, g_object_ref(view));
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
