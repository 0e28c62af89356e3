// The tray's click and menu handlers against a recording popup and shell.

#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>

#include "sidecar/supervisor.hpp"
#include "support/log_capture.hpp"
#include "app/popup_blur.hpp"
#include "tray/tray_controller.hpp"
#include "tray_fakes.hpp"
#include "util/time_format.hpp"

namespace fw {
namespace {

using test_support::RecordingShell;
using test_support::LogCapture;
using test_support::RecordingPopup;
using Calls = std::vector<std::string>;

// Table of popup states against the calls toggle_popup makes and the one log line it writes. A
// hidden popup is moved to the point rounded to whole pixels (841.5, 24.25 become 842, 24), then
// shown and focused, and a shown one is only hidden. A failed visibility read counts as hidden. A
// missing window is re-created at the unrounded point, then styled and its events watched, and
// when creation fails nothing further is done.
TEST(TogglePopup, ShowsHidesOrRecreates) {
  struct Row {
    const char* what;
    bool present;
    bool shown;
    bool visibility_fails;
    bool create_fails;
    Calls calls;
    const char* log;
  };
  const Row rows[] = {
      {"hidden: moved, shown, focused", true, false, false, false, {"move 842 24", "show", "focus"},
       "[ferrowatch] toggle_popup: visible=false"},
      {"shown: hidden", true, true, false, false, {"hide"}, "[ferrowatch] toggle_popup: visible=true"},
      {"unreadable visibility counts as hidden", true, true, true, false, {"move 842 24", "show", "focus"},
       "[ferrowatch] toggle_popup: visible=false"},
      {"missing: re-created at the logical point", false, false, false, false,
       {"create 841.5 24.25", "style", "watch"}, "[ferrowatch] toggle_popup: window not found, recreating"},
      {"re-creation fails", false, false, false, true, {"create 841.5 24.25"},
       "Failed to create popup window: no display"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    LogCapture log;
    RecordingPopup popup;
    popup.present = r.present;
    popup.shown = r.shown;
    popup.visibility_fails = r.visibility_fails;
    if (r.create_fails) popup.create_result = fail("no display");
    toggle_popup(popup, {841.5, 24.25});
    EXPECT_EQ(popup.calls, r.calls);
    // Each case must log its line exactly once, which also checks that a failed creation's error
    // is logged.
    EXPECT_EQ(log.matching(r.log).size(), 1u);
  }
}

// Move, show and focus each fail here, yet all three are still attempted in order; nothing stops
// after the first error.
TEST(TogglePopup, FailedOperationsAreIgnored) {
  RecordingPopup popup;
  popup.operations_fail = true;
  toggle_popup(popup, {0, 0});
  EXPECT_EQ(popup.calls, (Calls{"move 0 0", "show", "focus"}));
}

// Fixture with a one-thread pool and a supervisor that never starts a sidecar. The dashboard
// launcher always fails and counts its calls, and the update check records the app handle it was
// given, so menu tests can observe both.
class TrayControllerTest : public ::testing::Test {
 protected:
  TrayControllerTest() : pool_(1) {
    context_.app = shell_;
    context_.executor = pool_.get_executor();
    context_.supervisor = Supervisor::create(pool_.get_executor(), std::make_shared<SharedSidecarState>());
    context_.popup = popup_;
    context_.open_dashboard_url = [this]() -> Result<void> {
      ++dashboards_;
      return fail("Launcher failed");
    };
    context_.start_update_check = [this](AppHandle app) { update_checks_.push_back(app); };
  }
  // join waits for any work that handlers posted to finish before the fakes are destroyed.
  ~TrayControllerTest() override { pool_.join(); }

  TrayController make(WorkAreaLookup areas = {}) { return TrayController(context_, std::move(areas)); }

  asio::thread_pool pool_;
  std::shared_ptr<RecordingShell> shell_ = std::make_shared<RecordingShell>();
  std::shared_ptr<RecordingPopup> popup_ = std::make_shared<RecordingPopup>();
  TrayContext context_;
  int dashboards_ = 0;
  std::vector<AppHandle> update_checks_;
};

// Every event other than a left-button release is ignored: no popup call, no log line, and the
// last-toggle time left at the seeded 7.
TEST_F(TrayControllerTest, OnlyALeftButtonReleaseTogglesThePopup) {
  struct Row {
    const char* what;
    TrayIconEventKind kind;
    MouseButton button;
    ButtonState state;
  };
  const Row ignored[] = {
      {"left press", TrayIconEventKind::click, MouseButton::left, ButtonState::down},
      {"right release", TrayIconEventKind::click, MouseButton::right, ButtonState::up},
      {"middle release", TrayIconEventKind::click, MouseButton::middle, ButtonState::up},
      {"double click", TrayIconEventKind::double_click, MouseButton::left, ButtonState::up},
      {"pointer enters", TrayIconEventKind::enter, MouseButton::left, ButtonState::up},
      {"pointer moves", TrayIconEventKind::move, MouseButton::left, ButtonState::up},
      {"pointer leaves", TrayIconEventKind::leave, MouseButton::left, ButtonState::up},
  };
  TrayController tray = make();
  LogCapture log;
  // Seeding a value that no real clock reading would give shows that ignored events never stamp
  // the time.
  LAST_TOGGLE_MS.store(7, std::memory_order_relaxed);
  for (const Row& r : ignored) {
    SCOPED_TRACE(r.what);
    tray.on_tray_icon_event({r.kind, r.button, r.state, {1000, 0, 44, 24}});
    EXPECT_TRUE(popup_->calls.empty());
    EXPECT_EQ(LAST_TOGGLE_MS.load(), 7u);
  }
  EXPECT_TRUE(log.lines().empty());

  // The accepted click stamps a time between the two clock readings around it, and it logs the
  // click before toggle_popup's own line. From the rect {1000, 0, 44, 24} the popup goes to 842,
  // 24; here and in the next test the expectations fit x as the icon's centre 1022 less 180, and y
  // as the icon's bottom edge.
  const std::uint64_t before = now_ms();
  tray.on_tray_icon_event({TrayIconEventKind::click, MouseButton::left, ButtonState::up, {1000, 0, 44, 24}});
  EXPECT_GE(LAST_TOGGLE_MS.load(), before);
  EXPECT_LE(LAST_TOGGLE_MS.load(), now_ms());
  EXPECT_EQ(popup_->calls, (Calls{"move 842 24", "show", "focus"}));
  EXPECT_EQ(log.lines(), (Calls{"[ferrowatch] TRAY CLICK (left-up)", "[ferrowatch] toggle_popup: visible=false"}));

  // A second release finds the popup shown and hides it.
  tray.on_tray_icon_event({TrayIconEventKind::click, MouseButton::left, ButtonState::up, {1000, 0, 44, 24}});
  EXPECT_EQ(popup_->calls.back(), "hide");
}

// The work-area lookup is asked for the icon's centre, 1262, 1012. Unclamped, the popup would sit
// at 1082, 1024; the expected 920, 480 keeps it inside 1280 by 1000, which fits a popup of 360 by
// 520 pixels. When the lookup finds no monitor, the unclamped point is used.
TEST_F(TrayControllerTest, APopupThatWouldLeaveTheScreenIsKeptOnTheWorkArea) {
  std::vector<std::pair<double, double>> asked;
  TrayController tray = make([&](double x, double y) -> std::optional<WorkArea> {
    asked.emplace_back(x, y);
    return WorkArea{0, 0, 1280, 1000, 1};  // a panel of 24 pixels at the bottom
  });
  // An icon in the bottom-right corner of the panel.
  tray.on_tray_icon_event({TrayIconEventKind::click, MouseButton::left, ButtonState::up, {1250, 1000, 24, 24}});
  EXPECT_EQ(popup_->calls, (Calls{"move 920 480", "show", "focus"}));
  EXPECT_EQ(asked, (std::vector<std::pair<double, double>>{{1262, 1012}}));

  // Off every monitor: the computed point stands.
  TrayController lost = make([](double, double) { return std::optional<WorkArea>(); });
  // The shared popup was left shown by the first click; resetting it makes this click move and
  // show again instead of hiding.
  popup_->calls.clear();
  popup_->shown = false;
  lost.on_tray_icon_event({TrayIconEventKind::click, MouseButton::left, ButtonState::up, {1250, 1000, 24, 24}});
  EXPECT_EQ(popup_->calls.front(), "move 1082 1024");
}

// Each menu id reaches its handler. A failing dashboard launch is dropped without a log line,
// unknown and empty ids do nothing, and nothing exits until "quit".
TEST_F(TrayControllerTest, MenuChoices) {
  TrayController tray = make();
  LogCapture log;
  tray.on_tray_menu_event("dashboard");
  EXPECT_EQ(dashboards_, 1);  // its failure is dropped
  tray.on_tray_menu_event("check_updates");
  ASSERT_EQ(update_checks_.size(), 1u);
  EXPECT_EQ(update_checks_[0], shell_);
  tray.on_tray_menu_event("settings");
  EXPECT_EQ(shell_->settings_opened, 1);
  tray.on_tray_menu_event("no-such-item");
  tray.on_tray_menu_event("");
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(shell_->exits().empty());

  // When opening settings fails, the log keeps the text after the error's own prefix, under a
  // different lead-in.
  shell_->settings_result = fail("Failed to open settings: cannot create a web view");
  tray.on_tray_menu_event("settings");
  EXPECT_EQ(log.lines(), (Calls{"Failed to create settings window: cannot create a web view"}));

  // Quit exits with code 0 and never touches the popup.
  tray.on_tray_menu_event("quit");
  EXPECT_EQ(shell_->exits(), (std::vector<int>{0}));
  EXPECT_TRUE(popup_->calls.empty());
}

}  // namespace
}  // namespace fw
