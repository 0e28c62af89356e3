// The caret rule under Xvfb: GtkSettings' gtk-cursor-blink goes off after a
// quiet period without input, back on at a key press and at a button press
// (real X input through xdotool), and a focused field of a web page still
// shows its caret, steadily, while blinking is off.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "app/window_specs.hpp"
#include "gtk_test_session.hpp"
#include "platform/linux/gtk_shell.hpp"
#include "support/child_servers.hpp"
#include "support/log_capture.hpp"

namespace fw {
namespace {

using gtk::GtkShell;
using namespace std::chrono_literals;

// A page whose only red pixels are the caret of its focused field.
gtk::PageLookup field_page() {
  return test::pages_from({
      {"/index.html",
       {"text/html",
        "<!doctype html><html><head><meta charset=\"UTF-8\"><title>Ferrowatch</title><style>"
        "html, body { margin: 0; background: #fff; }"
        "#key { position: absolute; left: 40px; top: 80px; width: 300px; height: 48px; border: 0;"
        " outline: none; background: #fff; color: #000; font-size: 32px; caret-color: #f00; }"
        "</style></head><body><input id=\"key\" autofocus></body></html>"}},
  });
}

bool blink_setting() {
  gboolean blink = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-cursor-blink", &blink, nullptr);
  return blink != FALSE;
}

// Red pixels of the field's area of the view, as the X server holds them.
int red_pixels(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int x = 0;
  int y = 0;
  if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) return -1;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), x + 30, y + 70, 320, 68);
  if (shot == nullptr) return -1;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  int red = 0;
  for (int row = 0; row < gdk_pixbuf_get_height(shot); ++row) {
    for (int column = 0; column < gdk_pixbuf_get_width(shot); ++column) {
      const guchar* p = pixels + row * stride + column * channels;
      if (p[0] > 200 && p[1] < 60 && p[2] < 60) ++red;
    }
  }
  g_object_unref(shot);
  return red;
}

// Calls `look` about every 40 ms for `span`, while the main loop runs; false
// as soon as a look is false.
bool every_look(std::chrono::milliseconds span, const std::function<bool()>& look) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    bool tick = false;
    g_timeout_add(40, [](gpointer t) { *static_cast<bool*>(t) = true; return G_SOURCE_REMOVE; }, &tick);
    test::pump_until([&] { return tick; });
    if (!look()) return false;
  }
  return true;
}

class CaretBlinkTest : public testing::Test {
 protected:
  // GTK's settings exist once GTK is up: the tests that set one before the
  // shell starts need the session first.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(test::start_gtk_session(error)) << error;
  }

  void start(std::chrono::milliseconds quiet_period) {
    gtk::GtkShellConfig config;
    config.pages = field_page();
    config.page_loaded = [this](std::string_view, WebKitWebView*) { loaded_ = true; };
    config.caret_blink_quiet_period = quiet_period;
    shell_ = GtkShell::create(std::move(config));
    shell_->create_detail_window_at_startup();
    ASSERT_TRUE(test::pump_until([&] { return loaded_; }));
    detail_ = shell_->find_window(DETAIL_LABEL);
    ASSERT_NE(detail_, nullptr);
    // Without a window manager GDK focuses the window itself; the field
    // then has the keyboard.
    ASSERT_TRUE(test::pump_until([&] { return gtk_window_is_active(detail_->window()) != FALSE; }));
  }

  void TearDown() override {
    shell_.reset();
    // The settings tests set are the application's own values: back to the
    // session's.
    gtk_settings_reset_property(gtk_settings_get_default(), "gtk-cursor-blink");
    gtk_settings_reset_property(gtk_settings_get_default(), "gtk-cursor-blink-time");
  }

  // A point inside the page's field, in root window coordinates.
  std::pair<int, int> field_point() {
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(detail_->view())), &x, &y);
    return {x + 60, y + 100};
  }

  std::string page(const std::string& body) { return test::run_in_page(detail_->view(), body); }

  test_support::LogCapture log_;
  bool loaded_ = false;
  std::shared_ptr<GtkShell> shell_;
  gtk::WebWindow* detail_ = nullptr;
};

TEST_F(CaretBlinkTest, BlinkingStopsAfterTheQuietPeriodAndRestartsAtAKeyOrButtonPress) {
  start(300ms);
  struct Row {
    const char* input;
    std::vector<std::string> argv;
  };
  const auto [x, y] = field_point();
  const std::vector<Row> rows = {
      {"key press", {"xdotool", "key", "a"}},
      {"button press", {"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}},
      {"key press after a click", {"xdotool", "key", "b"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    ASSERT_TRUE(test::pump_until([] { return !blink_setting(); })) << "blinking never stopped";
    ASSERT_EQ(test::run_program(row.argv), 0) << "xdotool (package xdotool)";
    EXPECT_TRUE(test::pump_until([] { return blink_setting(); })) << "blinking did not restart";
  }
  // The keys reached the focused field: they were the page's own input. The
  // setting follows the press in this process, the web process types the key
  // later, so wait for the field rather than read it once.
  std::string typed;
  EXPECT_TRUE(test::pump_until([&] {
    typed = page("return document.getElementById('key').value;");
    return typed == "\"ab\"";
  })) << "the field holds " << typed;
  // Quiet again: off again, without another press.
  EXPECT_TRUE(test::pump_until([] { return !blink_setting(); }));
  // The rule gone, the session's setting holds again.
  shell_.reset();
  EXPECT_TRUE(blink_setting());
}

TEST_F(CaretBlinkTest, FocusedFieldShowsItsCaretSteadilyWhileBlinkingIsOff) {
  // A quick blink (the rule leaves the blink time alone), so that many
  // blinks pass in the quiet period, which leaves a loaded machine's web
  // process time to draw a few of them.
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink-time", 200, nullptr);
  start(6s);
  WebKitWebView* view = detail_->view();
  const auto [x, y] = field_point();
  // Blinking stops in whichever half of a blink the quiet period ends: a
  // few rounds catch both halves.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(test::run_program({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
    ASSERT_TRUE(test::pump_until([] { return blink_setting(); }));
    bool seen_shown = false;
    bool seen_hidden = false;
    test::pump_until([&] {
      (red_pixels(view) > 0 ? seen_shown : seen_hidden) = true;
      return (seen_shown && seen_hidden) || !blink_setting();
    });
    ASSERT_TRUE(seen_shown && seen_hidden) << "the caret did not blink after the click";

    ASSERT_TRUE(test::pump_until([] { return !blink_setting(); }));
    // The redraw was sent to the page as blinking went off and clears the
    // selection for two frames: a script sent after it that waits three
    // frames ends once the caret is back in place.
    ASSERT_EQ(page("await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame("
                   "() => requestAnimationFrame(done)))); return 0;"),
              "0");
    ASSERT_TRUE(test::pump_until([&] { return red_pixels(view) > 0; })) << "no caret drawn with blinking off";
    // Steady: shown at every look over five blink periods.
    EXPECT_TRUE(every_look(1000ms, [&] { return red_pixels(view) > 0; })) << "the caret went away";
  }
  // The field kept its focus, and the redraw left nothing behind.
  EXPECT_EQ(page("const f = document.getElementById('key');"
                 "return [document.hasFocus(), document.activeElement === f, f.hasAttribute('style'), f.value];"),
            "[true,true,false,\"\"]");
}

TEST_F(CaretBlinkTest, ASteadyCaretChosenByTheUserIsLeftAlone) {
  g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
  start(300ms);
  page("window.presses = 0; addEventListener('mousedown', () => ++window.presses); return 0;");
  const auto [x, y] = field_point();
  ASSERT_EQ(test::run_program({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
  ASSERT_TRUE(test::pump_until([&] { return page("return window.presses;") == "1"; }));
  EXPECT_FALSE(blink_setting());
}

}  // namespace
}  // namespace fw
