// The windows as a user sees them on a real desktop (xfwm4 on the test's
// Xvfb): judged from the window manager's list of windows, their
// _GTK_FRAME_EXTENTS and screenshots of what the compositor shows.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/popup_blur.hpp"
#include "app/window_specs.hpp"
#include "gtk_test_session.hpp"
#include "platform/linux/gtk_shell.hpp"
#include "platform_support/real_desktop.hpp"
#include "support/log_capture.hpp"
#include "tray/tray_controller.hpp"

namespace fw {
namespace {

using gtk::GtkShell;
using test::Rgb;
using test::XTopLevel;

constexpr Rgb ground{0xc8, 0xd2, 0xdc};
constexpr Rgb page{0x0a, 0x0a, 0x0a};

// A page painted to its edges in the pages' own background colour.
gtk::PageLookup dark_page() {
  return test::pages_from({{"/index.html",
                            {"text/html",
                             "<!doctype html><html><head><title>Ferrowatch</title><style>"
                             "html, body { margin: 0; height: 100%; background: #0a0a0a; }"
                             "</style></head><body></body></html>"}}});
}

// The mapped window of the window manager's list titled `title`.
std::optional<XTopLevel> managed_window(const std::string& title) {
  for (const XTopLevel& w : test::list_managed_windows()) {
    if (w.title == title && w.mapped) return w;
  }
  return std::nullopt;
}

class DesktopWindowsTest : public testing::Test {
 protected:
  // On a desktop of xfwm4 with the compositor on or off.
  bool start(bool composited) {
    std::string error;
    if (!test::start_gtk_session(error)) {
      ADD_FAILURE() << error;
      return false;
    }
    test::DesktopOptions options;
    options.ground = ground;
    options.compositor = composited;
    desktop_ = std::make_unique<test::RealDesktop>(options);
    if (!desktop_->missing().empty()) return false;
    if (!desktop_->ok()) {
      ADD_FAILURE() << desktop_->error();
      return false;
    }
    // GDK learns of the compositor from the selection's owner changing.
    if (!test::pump_until([&] { return (gdk_screen_is_composited(gdk_screen_get_default()) != FALSE) == composited; })) {
      ADD_FAILURE() << "GDK does not see the compositor " << (composited ? "start" : "stop");
      return false;
    }
    LAST_TOGGLE_MS.store(0);
    gtk::GtkShellConfig config;
    config.pages = dark_page();
    shell_ = GtkShell::create(std::move(config));
    return true;
  }
  void TearDown() override {
    shell_.reset();
    desktop_.reset();
  }

  // Pumps the main loop, taking screenshots, until `judge` accepts one; the
  // last one taken.
  std::optional<test::Screenshot> screenshot_until(const std::string& name,
                                                   const std::function<bool(const test::Screenshot&)>& judge) {
    std::optional<test::Screenshot> shot;
    test::pump_until([&] {
      shot = desktop_->screenshot(name);
      return shot && judge(*shot);
    });
    return shot;
  }

  test_support::LogCapture log_;
  std::unique_ptr<test::RealDesktop> desktop_;
  std::shared_ptr<GtkShell> shell_;
};

#define START_DESKTOP_OR_SKIP(composited)                                      \
  do {                                                                         \
    if (!start(composited)) {                                                  \
      if (desktop_ && !desktop_->missing().empty()) GTEST_SKIP() << desktop_->missing(); \
      return;                                                                  \
    }                                                                          \
  } while (false)

// Under a compositor the popup shows the desktop outside its rounded corners
// and casts a shadow that can be seen; without one an RGBA window's corners
// would be black, so they stay square and nothing is drawn around it.
TEST_F(DesktopWindowsTest, PopupHasRoundedCornersAndAShadowOnlyWhenComposited) {
  struct Row {
    const char* name;
    bool composited;
  };
  for (const Row row : {Row{"composited", true}, Row{"not-composited", false}}) {
    SCOPED_TRACE(row.name);
    START_DESKTOP_OR_SKIP(row.composited);
    ASSERT_TRUE(shell_->precreate_popup().ok());
    toggle_popup(*shell_, PopupPoint{600, 200});
    std::optional<XTopLevel> popup;
    // GTK sets the frame extents after mapping the window.
    test::pump_until([&] {
      popup = managed_window("Ferrowatch");
      return popup && popup->content_width() == 360 && popup->content_height() == 520;
    });
    ASSERT_TRUE(popup.has_value());
    ASSERT_EQ(popup->content_width(), 360);
    ASSERT_EQ(popup->content_height(), 520);
    const int left = popup->content_x();
    const int top = popup->content_y();
    const int right = left + 359;
    const int bottom = top + 519;
    const int middle = left + 180;

    // The page has been drawn once its middle and its top edge show it.
    auto drawn = [&](const test::Screenshot& s) {
      return s.at(middle, top + 260) == page && s.at(middle, top) == page;
    };
    std::optional<test::Screenshot> shot =
        screenshot_until(std::string("popup-") + row.name, [&](const test::Screenshot& s) { return drawn(s); });
    ASSERT_TRUE(shot && drawn(*shot)) << "the page was never drawn";
    const std::pair<int, int> corners[] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (const auto& [x, y] : corners) {
      SCOPED_TRACE("corner " + std::to_string(x) + "," + std::to_string(y) + " of " + shot->path().string());
      if (row.composited) {
        // The desktop, at most darkened by the shadow.
        EXPECT_LT(test::darkening(shot->at(x, y), ground), 0.5) << shot->at(x, y);
      } else {
        EXPECT_EQ(shot->at(x, y), page);
      }
    }
    const Rgb below = shot->at(middle, bottom + 3);  // 2 px below the last row
    if (row.composited) {
      EXPECT_GE(test::darkening(below, ground), 0.20) << below << " in " << shot->path();
    } else {
      EXPECT_EQ(below, ground) << shot->path();
    }
    TearDown();
  }
}

// The table's sizes hold for the window the user sees: the X window less
// GTK's shadow margins (_GTK_FRAME_EXTENTS), first as built and then after
// asking for a size below the minimum, as a drag would.
TEST_F(DesktopWindowsTest, WindowsKeepTheirSizesWithoutTheirShadowMargins) {
  START_DESKTOP_OR_SKIP(true);
  struct Row {
    const char* name;
    std::function<void()> open;
    std::string title;
    int width, height;
    std::optional<std::pair<int, int>> minimum;
  };
  const Row rows[] = {
      {"popup", [&] { toggle_popup(*shell_, PopupPoint{600, 200}); }, "Ferrowatch", 360, 520, std::nullopt},
      {"detail", [&] { shell_->create_detail_window_at_startup(); }, "Ferrowatch", 960, 680, std::pair{720, 520}},
      {"settings", [&] { ASSERT_TRUE(shell_->show_or_build_settings().ok()); }, "Ferrowatch Settings", 600, 500,
       std::nullopt},
  };
  ASSERT_TRUE(shell_->precreate_popup().ok());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.open();
    std::optional<XTopLevel> w;
    auto has_size = [&](int width, int height) {
      return test::pump_until([&] {
        w = managed_window(row.title);
        return w && w->content_width() == width && w->content_height() == height;
      });
    };
    EXPECT_TRUE(has_size(row.width, row.height))
        << (w ? std::to_string(w->content_width()) + "x" + std::to_string(w->content_height()) : "no window");
    if (row.minimum && w) {
      test::request_resize(w->id, 200, 150);
      EXPECT_TRUE(has_size(row.minimum->first, row.minimum->second))
          << w->content_width() << "x" << w->content_height() << " (frame " << w->frame[0] << ", " << w->frame[1]
          << ", " << w->frame[2] << ", " << w->frame[3] << ")";
    }
    gtk_widget_destroy(GTK_WIDGET(shell_->find_window(row.name)->window()));
    ASSERT_TRUE(test::pump_until([&] { return !managed_window(row.title).has_value(); }));
  }
}

}  // namespace
}  // namespace fw
