#pragma once
// The text caret stops blinking after a quiet period without input in the
// application's windows and blinks again at the next key or button press,
// as GTK's own text fields do (the gtk-cursor-blink-timeout convention).
//
// WebKitGTK does not follow gtk-cursor-blink-timeout, and each blink of a
// focused field costs a paint plus a run of WebKit's frame timer across its
// processes: a field left focused all day keeps the processes awake twice a
// second. WebKit does follow a change of GtkSettings' gtk-cursor-blink while
// it runs, so this rule switches that setting off while the application is
// quiet, and then has each view place its caret anew (redraw_caret_steadily).
//
// Main thread only. One rule per process: it installs the GDK event handler
// (chaining to gtk_main_do_event, which gtk_init installed) and puts GTK's
// handler back when it goes away.

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

namespace fw::gtk {

// GTK's own fields stop blinking after this long without input.
inline constexpr std::chrono::milliseconds CARET_BLINK_QUIET_PERIOD{10'000};

class CaretBlinkRule {
 public:
  // Starts the quiet period now; `went_steady` runs each time the rule has
  // switched blinking off. Does nothing at all when the session's setting
  // already has blinking off.
  CaretBlinkRule(std::chrono::milliseconds quiet_period, std::function<void()> went_steady);
  ~CaretBlinkRule();
  CaretBlinkRule(const CaretBlinkRule&) = delete;
  CaretBlinkRule& operator=(const CaretBlinkRule&) = delete;

  // False while the rule holds blinking off.
  bool blinking() const { return blinking_; }

 private:
  static void on_event(GdkEvent* event, gpointer self);
  static gboolean on_quiet_check(gpointer self);
  void note_input();
  void arm(gint64 delay_us);

  GtkSettings* settings_ = nullptr;  // null when the rule is inactive
  gint64 quiet_us_;
  std::function<void()> went_steady_;
  gint64 last_input_us_ = 0;
  guint timer_ = 0;
  bool blinking_ = true;
};

// WebKit 2.50 does not redraw a blinking caret when blinking is switched off:
// caught in the hidden half of a blink, the caret stays hidden; caught in the
// shown half, it stays shown but WebKit asks for a rendering update every
// frame. A caret placed while blinking is off is drawn steadily, with no
// timer. So the view's focused text field, if it has a caret, gets its caret
// placed anew: its selection is cleared for two animation frames and put
// back. The script runs in a world of its own, out of the page's scripts'
// reach; they can see only "selectionchange" events.
void redraw_caret_steadily(WebKitWebView* view);

}  // namespace fw::gtk
