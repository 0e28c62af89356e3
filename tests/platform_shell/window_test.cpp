/*
 * Tests the GTK shell's windows on a live display: the popup is pre-created hidden, toggled to a
 * point and rebuilt after being destroyed; the detail and settings windows get their titles and
 * sizes and can be opened from other threads; and the popup's loss of focus leads to a delayed
 * hide. Each test starts a GTK session, resets LAST_TOGGLE_MS and builds a fresh shell from the
 * test pages. Checks poll with test::pump_until until window state or captured log lines match, so
 * they tolerate the asynchronous X server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "app/popup_blur.hpp"
#include "app/window_specs.hpp"
#include "gtk_test_session.hpp"
#include "platform/linux/gtk_shell.hpp"
#include "support/log_capture.hpp"
#include "tray/tray_controller.hpp"
#include "util/time_format.hpp"

namespace fw {
namespace {

using gtk::GtkShell;
using gtk::WebWindow;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

// Prints as WIDTHxHEIGHT+X+Y, e.g. 360x520+400+31, so failed geometry checks show the actual
// value.
std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// Where the X server has the window's toplevel, and its size.
Geometry x_geometry(WebWindow* w) {
  // The GdkWindow exists only once the widget is realized; until then the all-zero Geometry never
  // equals an expected one, so pump_until keeps polling.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window()));
  Geometry g;
  if (gdk == nullptr) return g;
  // Origin in root-window coordinates, which is what the toggle point is compared against.
  gdk_window_get_origin(gdk, &g.x, &g.y);
  g.width = gdk_window_get_width(gdk);
  g.height = gdk_window_get_height(gdk);
  return g;
}

// A null window counts as unmapped, so a lookup that has not found the window yet can be polled
// safely.
bool mapped(WebWindow* w) { return w != nullptr && gtk_widget_get_mapped(GTK_WIDGET(w->window())); }

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(test::start_gtk_session(error)) << error;
    // Cleared so no test starts with a recent toggle time left over from an earlier one.
    LAST_TOGGLE_MS.store(0);
    gtk::GtkShellConfig config;
    config.pages = test::test_pages();
    shell_ = GtkShell::create(std::move(config));
  }
  // Drops the shell explicitly while the GTK session from SetUp is still up.
  void TearDown() override { shell_.reset(); }

  WebWindow* window(std::string_view label) { return shell_->find_window(label); }

  // Declared before shell_, so it is built first and destroyed last and captures the shell's lines
  // during its whole life, teardown included.
  test_support::LogCapture log_;
  std::shared_ptr<GtkShell> shell_;
};

TEST_F(WindowTest, PopupIsPreCreatedHiddenThenTogglesAndIsRecreatedWhenGone) {
  ASSERT_TRUE(shell_->precreate_popup().ok());
  WebWindow* popup = window(POPUP_LABEL);
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->visible());
  EXPECT_FALSE(gtk_window_get_decorated(popup->window()));
  EXPECT_FALSE(gtk_window_get_resizable(popup->window()));
  EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(popup->window()));
  EXPECT_STREQ(gtk_window_get_title(popup->window()), "Ferrowatch");

  toggle_popup(*shell_, PopupPoint{400.4, 30.5});
  ASSERT_TRUE(test::pump_until([&] { return mapped(popup); }));
  // The expected origin shows the point rounded to nearest: 400.4 gives 400 and 30.5 gives 31,
  // with the popup's fixed 360x520 size.
  EXPECT_TRUE(test::pump_until([&] { return x_geometry(popup) == Geometry{400, 31, 360, 520}; }))
      << x_geometry(popup);
  // A second toggle while shown hides it, so the log then holds exactly one visible=true and one
  // visible=false line.
  toggle_popup(*shell_, PopupPoint{400, 30});
  EXPECT_FALSE(popup->visible());
  EXPECT_EQ(log_.matching("toggle_popup: visible=").size(), 2u);
  EXPECT_EQ(log_.matching("toggle_popup: visible=false").size(), 1u);
  EXPECT_EQ(log_.matching("toggle_popup: visible=true").size(), 1u);

  // Destroying the GTK window behind the shell's back must drop it from lookup, and the next
  // toggle rebuilds it.
  gtk_widget_destroy(GTK_WIDGET(popup->window()));
  EXPECT_EQ(window(POPUP_LABEL), nullptr);
  toggle_popup(*shell_, PopupPoint{120, 40});
  EXPECT_EQ(log_.matching("[ferrowatch] toggle_popup: window not found, recreating").size(), 1u);
  // Fetched again because the old pointer belonged to the destroyed window.
  popup = window(POPUP_LABEL);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(test::pump_until([&] { return mapped(popup); }));
  EXPECT_TRUE(test::pump_until([&] { return x_geometry(popup) == Geometry{120, 40, 360, 520}; }))
      << x_geometry(popup);
}

TEST_F(WindowTest, DetailAndSettingsWindowsHaveTheirTitlesAndSizes) {
  shell_->create_detail_window_at_startup();
  EXPECT_TRUE(log_.wait_for("[ferrowatch] Main window created on startup"));
  WebWindow* detail = window(DETAIL_LABEL);
  ASSERT_TRUE(test::pump_until([&] { return mapped(detail); }));
  EXPECT_STREQ(gtk_window_get_title(detail->window()), "Ferrowatch");
  EXPECT_TRUE(gtk_window_get_resizable(detail->window()));
  EXPECT_TRUE(test::pump_until([&] {
    return gtk_widget_get_allocated_width(GTK_WIDGET(detail->view())) == 960 &&
           gtk_widget_get_allocated_height(GTK_WIDGET(detail->view())) == 680;
  }));

  // From a pool thread, as the command runs; a second call reuses the window.
  for (int i = 0; i < 2; ++i) {
    // The future is checked with a zero timeout inside pump_until, so the test thread never blocks
    // while the call runs on the other thread.
    auto opened = std::async(std::launch::async, [shell = shell_] { return shell->open_settings(); });
    ASSERT_TRUE(test::pump_until([&] {
      return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_TRUE(opened.get().ok());
  }
  WebWindow* settings = window(SETTINGS_LABEL);
  ASSERT_TRUE(test::pump_until([&] { return mapped(settings); }));
  EXPECT_STREQ(gtk_window_get_title(settings->window()), "Ferrowatch Settings");
  // Both the toplevel's X size and the web view's allocation must come to 600x500.
  EXPECT_TRUE(test::pump_until([&] { return x_geometry(settings).width == 600 && x_geometry(settings).height == 500; }))
      << x_geometry(settings);
  EXPECT_TRUE(test::pump_until([&] {
    return gtk_widget_get_allocated_width(GTK_WIDGET(settings->view())) == 600 &&
           gtk_widget_get_allocated_height(GTK_WIDGET(settings->view())) == 500;
  }));
}

TEST_F(WindowTest, OpenDetailHidesThePopupAndShowsTheExistingWindowOrBuildsOne) {
  ASSERT_TRUE(shell_->precreate_popup().ok());
  toggle_popup(*shell_, PopupPoint{10, 10});
  shell_->create_detail_window_at_startup();
  WebWindow* detail = window(DETAIL_LABEL);
  gtk_widget_hide(GTK_WIDGET(detail->window()));

  // The thread is joined before any pumping, so open_detail has to return without the main loop
  // running; showing the window happens in the pumping after.
  std::thread([shell = shell_] { EXPECT_TRUE(shell->open_detail().ok()); }).join();
  ASSERT_TRUE(test::pump_until([&] { return detail->visible(); }));
  EXPECT_FALSE(window(POPUP_LABEL)->visible());
  EXPECT_EQ(log_.matching("[ferrowatch] activate_as_regular_app: isMainThread=true").size(), 1u);
  EXPECT_EQ(log_.matching("[ferrowatch] setActivationPolicy(Regular) = true").size(), 1u);
  EXPECT_EQ(log_.matching("[ferrowatch] after activateIgnoringOtherApps: isActive=").size(), 1u);
  // The hidden window was reused, so no creation line may appear.
  EXPECT_TRUE(log_.matching("Detail window created").empty());

  // With the window gone, the next open_detail must build a new one and log it.
  gtk_widget_destroy(GTK_WIDGET(detail->window()));
  std::thread([shell = shell_] { EXPECT_TRUE(shell->open_detail().ok()); }).join();
  ASSERT_TRUE(test::pump_until([&] { return !log_.matching("[ferrowatch] Detail window created").empty(); }));
  ASSERT_TRUE(test::pump_until([&] { return mapped(window(DETAIL_LABEL)); }));
}

// The blur rule itself is tested without a display; this is the wiring:
// the popup's loss of focus starts the delayed check, which hides it or not.
TEST_F(WindowTest, PopupLosingTheFocusIsHiddenUnlessTheTrayWasJustClicked) {
  ASSERT_TRUE(shell_->precreate_popup().ok());
  // The settings window is made active first so that focusing it later takes the focus away from
  // the popup.
  ASSERT_TRUE(shell_->show_or_build_settings().ok());
  WebWindow* popup = window(POPUP_LABEL);
  WebWindow* settings = window(SETTINGS_LABEL);
  ASSERT_TRUE(test::pump_until([&] { return gtk_window_is_active(settings->window()); }));

  struct Row {
    const char* name;
    bool clicked_just_now;
    const char* expected_line;
    bool stays_visible;
  };
  const Row rows[] = {
      {"no click before", false, "[ferrowatch] blur \u2192 hiding popup", false},
      {"click just now", true, "ms since toggle)", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Zero means no recent tray click; now_ms() makes the toggle count as just clicked.
    LAST_TOGGLE_MS.store(row.clicked_just_now ? now_ms() : 0);
    toggle_popup(*shell_, PopupPoint{300, 20});
    ASSERT_TRUE(test::pump_until([&] { return gtk_window_is_active(popup->window()); }));
    EXPECT_TRUE(test::pump_until([&] { return !log_.matching("[ferrowatch] popup focused=true").empty(); }));
    // Counted before the focus change, so lines from the previous row do not satisfy the wait.
    const std::size_t before = log_.matching(row.expected_line).size();
    settings->show_and_focus();
    ASSERT_TRUE(test::pump_until([&] { return log_.matching(row.expected_line).size() > before; }));
    if (row.stays_visible) {
      EXPECT_TRUE(popup->visible());  // decided and logged: nothing follows
      // Hidden by hand so the next row's toggle shows the popup instead of hiding it.
      popup->hide();
    } else {
      EXPECT_TRUE(test::pump_until([&] { return !popup->visible(); }));
    }
  }
  // At least one focus loss must have been logged across both rows.
  EXPECT_FALSE(log_.matching("[ferrowatch] popup focused=false").empty());
}

}  // namespace
}  // namespace fw
