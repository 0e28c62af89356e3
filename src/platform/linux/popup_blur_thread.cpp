#include "platform/linux/popup_blur_thread.hpp"

#include <chrono>
#include <future>
#include <thread>

#include "app/popup_blur.hpp"
#include "platform/linux/gobject_util.hpp"
#include "util/time_format.hpp"

namespace fw::gtk {
namespace {

// Set on the popup's GtkWindow when it gains the focus, cleared when it is
// unmapped: whether it has had the focus in its current showing.
constexpr const char* had_focus_key = "ferrowatch-had-focus";
constexpr const char* unmap_watched_key = "ferrowatch-unmap-watched";

// Read on the main thread; the blur thread waits for it (the main thread
// never waits for a blur thread).
PopupFocusState popup_focus_state(GtkWindow* window) {
  std::promise<PopupFocusState> state;
  auto read = state.get_future();
  invoke_on_main([window, &state] {
    state.set_value({gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE,
                     gtk_window_is_active(window) != FALSE,
                     g_object_get_data(G_OBJECT(window), had_focus_key) != nullptr});
  });
  return read.get();
}

}  // namespace

void mark_popup_focused(GtkWindow* window) {
  if (g_object_get_data(G_OBJECT(window), unmap_watched_key) == nullptr) {
    g_object_set_data(G_OBJECT(window), unmap_watched_key, GINT_TO_POINTER(1));
    connect_signal(window, "unmap", +[](GtkWidget* w, gpointer) {
      g_object_set_data(G_OBJECT(w), had_focus_key, nullptr);
    }, nullptr);
  }
  g_object_set_data(G_OBJECT(window), had_focus_key, GINT_TO_POINTER(1));
}

void start_popup_blur_thread(GtkWindow* popup) {
  auto* window = static_cast<GtkWindow*>(g_object_ref(popup));
  std::thread([window] {
    BlurPorts ports;
    ports.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    ports.now = [] { return now_ms(); };
    ports.last_toggle = [] { return LAST_TOGGLE_MS.load(std::memory_order_relaxed); };
    ports.hide_popup = [window] { invoke_on_main([window] { gtk_widget_hide(GTK_WIDGET(window)); }); };
    ports.popup_state = [window] { return popup_focus_state(window); };
    hide_popup_after_blur(ports);
    invoke_on_main([window] { g_object_unref(window); });
  }).detach();
}

}  // namespace fw::gtk
