#include "platform/linux/caret_blink_rule.hpp"

#include <utility>

namespace fw::gtk {
namespace {

constexpr const char* blink_property = "gtk-cursor-blink";

// The script world of redraw_caret_steadily.
constexpr const char* caret_world = "ferrowatch-caret";

// Only a text field with a caret (selectionStart is null for other inputs,
// undefined for other elements) in a focused document has a caret to draw.
// WebKit places a caret anew when the selection changes (not when layout
// moves it), and a field has no other place for the caret when it is empty:
// so the selection is cleared for two animation frames, then put back. A key
// pressed in between puts it back first (a capturing listener runs before
// the key's default action), so no typing is lost; a click in between places
// its own caret, which stays.
constexpr const char* redraw_caret_body = R"(
const field = document.activeElement;
if (!document.hasFocus() || field === null || field.selectionStart == null
    || field.selectionStart !== field.selectionEnd) {
  return false;
}
const [start, end, direction] = [field.selectionStart, field.selectionEnd, field.selectionDirection];
const putBack = () => {
  removeEventListener('keydown', putBack, true);
  if (document.activeElement === field && getSelection().rangeCount === 0) {
    field.setSelectionRange(start, end, direction);
  }
};
addEventListener('keydown', putBack, true);
getSelection().removeAllRanges();
await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
putBack();
return true;
)";

// GTK's own handler, as gtk_init installed it.
void gtk_handler(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

bool is_press(const GdkEvent* event) {
  switch (event->type) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

CaretBlinkRule::CaretBlinkRule(std::chrono::milliseconds quiet_period, std::function<void()> went_steady)
    : quiet_us_(std::chrono::duration_cast<std::chrono::microseconds>(quiet_period).count()),
      went_steady_(std::move(went_steady)) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  gboolean blink = FALSE;
  g_object_get(settings, blink_property, &blink, nullptr);
  // The user chose a steady caret: nothing to switch.
  if (!blink) return;
  settings_ = GTK_SETTINGS(g_object_ref(settings));
  last_input_us_ = g_get_monotonic_time();
  arm(quiet_us_);
  gdk_event_handler_set(on_event, this, nullptr);
}

CaretBlinkRule::~CaretBlinkRule() {
  if (settings_ == nullptr) return;
  gdk_event_handler_set(gtk_handler, nullptr, nullptr);
  if (timer_ != 0) g_source_remove(timer_);
  if (!blinking_) gtk_settings_reset_property(settings_, blink_property);
  g_object_unref(settings_);
}

void CaretBlinkRule::on_event(GdkEvent* event, gpointer self) {
  if (is_press(event)) static_cast<CaretBlinkRule*>(self)->note_input();
  gtk_main_do_event(event);
}

// Runs once per key or button press: a clock read, and a setting change only
// when the caret was held steady.
void CaretBlinkRule::note_input() {
  last_input_us_ = g_get_monotonic_time();
  if (!blinking_) {
    blinking_ = true;
    // Back to the session's value (XSETTINGS or GTK's default), not to a
    // value of ours.
    gtk_settings_reset_property(settings_, blink_property);
  }
  if (timer_ == 0) arm(quiet_us_);
}

// One timeout at a time: presses during the period only move last_input_us_,
// and the timeout, when it fires early, waits out the rest of the period.
gboolean CaretBlinkRule::on_quiet_check(gpointer data) {
  auto* self = static_cast<CaretBlinkRule*>(data);
  self->timer_ = 0;
  const gint64 remaining = self->last_input_us_ + self->quiet_us_ - g_get_monotonic_time();
  if (remaining > 0) {
    self->arm(remaining);
  } else {
    self->blinking_ = false;
    // GtkSettings notifies at once and WebKit hands the change to its web
    // processes then, ahead of anything the hook sends them.
    g_object_set(self->settings_, blink_property, FALSE, nullptr);
    if (self->went_steady_) self->went_steady_();
  }
  return G_SOURCE_REMOVE;
}

void CaretBlinkRule::arm(gint64 delay_us) {
  const auto delay_ms = static_cast<guint>((delay_us + 999) / 1000);
  timer_ = g_timeout_add(delay_ms, on_quiet_check, this);
}

void redraw_caret_steadily(WebKitWebView* view) {
  webkit_web_view_call_async_javascript_function(view, redraw_caret_body, -1, nullptr, caret_world,
                                                 nullptr, nullptr, nullptr, nullptr);
}

}  // namespace fw::gtk
