/*
 * Checks that LinuxFrontmostSource, reading an Xvfb of the test's own, reports the frontmost
 * application and the time since the last input. Each test creates windows with chosen properties
 * through client_, then makes one of them the published active window or gives it the input focus,
 * and asks the source directly or through read_active_window. Display names such as "Visual Studio
 * Code" come from desktop entries that SetUp writes into a temporary directory handed to the
 * source. Xvfb must be running and client_ connected before any test body runs, and the idle test
 * also needs xdotool.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "support/child_servers.hpp"
#include "platform/linux/linux_frontmost_source.hpp"
#include "support/temp_dir.hpp"
#include "test_windows.hpp"
#include "window_tracker/read_active_window.hpp"

namespace fw {
namespace {

using test::WindowProps;
using S = std::optional<std::string>;

// Every test gets an Xvfb of its own; without the Xvfb binary the tests fail.
class X11FrontmostTest : public testing::Test {
 protected:
  // An ASSERT in SetUp stops the test before its body runs. The three entries cover three kinds of
  // match: one with no StartupWMClass that is named after the GTK id, one with
  // StartupWMClass=Code, and one whose file name differs from the class it claims through
  // StartupWMClass.
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << xvfb_.error() << " (the xvfb package provides Xvfb)";
    ASSERT_TRUE(client_.ok()) << "cannot connect to " << xvfb_.display();
    apps_.write("applications/org.gnome.TextEditor.desktop", "[Desktop Entry]\nName=Text Editor\n");
    apps_.write("applications/code.desktop", "[Desktop Entry]\nName=Visual Studio Code\nStartupWMClass=Code\n");
    apps_.write("applications/alacritty-work.desktop",
                "[Desktop Entry]\nName=Alacritty (work)\nStartupWMClass=Alacritty\n");
  }

  // wayland defaults to false, so the source takes its X11 path. Its only application directory is
  // the fixture's temporary one.
  std::unique_ptr<LinuxFrontmostSource> make_source(bool wayland = false) {
    LinuxSessionConfig config;
    config.wayland = wayland;
    config.bus_address = "unix:path=/nonexistent/ferrowatch-test-bus";  // no D-Bus idle monitor
    config.application_dirs = {apps_.path() / "applications"};
    return std::make_unique<LinuxFrontmostSource>(std::move(config));
  }

  // Members are built in declaration order and destroyed in reverse, so client_ is torn down
  // before the server it talks to.
  test::XvfbServer xvfb_;
  test::TestDisplay client_;
  test_support::TempDir apps_;
};

TEST_F(X11FrontmostTest, ActiveWindowOfAWindowManagerIsReadBack) {
  struct Row {
    const char* label;
    WindowProps props;
    ActiveWindow expected;
  };
  // WindowProps here holds the GTK application id, the KDE desktop file, and then the WM_CLASS
  // instance and class. ActiveWindow holds the app name, the bundle id, two dev-tool flags and
  // is_idle. For example, the "WM_CLASS only" row {xterm, XTerm} yields "XTerm" for both the name
  // and the bundle id, so the class wins over the instance. In the non-UTF-8 rows, each invalid
  // byte reads back as U+FFFD (EF BF BD).
  const std::vector<Row> rows = {
      {"GTK application id and desktop entry",
       {"org.gnome.TextEditor", S(), "gnome-text-editor", "Gnome-text-editor"},
       {"Text Editor", "org.gnome.TextEditor", false, false, false}},
      {"KDE desktop file", {S(), "com.jetbrains.CLion", "jetbrains-clion", "jetbrains-clion"},
       {"CLion", "com.jetbrains.CLion", true, true, false}},
      {"StartupWMClass of a desktop entry", {S(), S(), "code", "Code"},
       {"Visual Studio Code", "code", true, true, false}},
      {"a launcher claims a listed class", {S(), S(), "Alacritty", "Alacritty"},
       {"Alacritty (work)", "Alacritty", true, true, false}},
      {"WM_CLASS only", {S(), S(), "xterm", "XTerm"}, {"XTerm", "XTerm", false, false, false}},
      {"no identifying property", {}, {"Unknown", S(), false, false, false}},
      {"bytes that are not UTF-8", {"org.example.Caf\xFF", S(), S(), "Caf\xE9"},
       {"Caf\xEF\xBF\xBD", "org.example.Caf\xEF\xBF\xBD", false, false, false}},
      {"a tool's display name over its class", {"com.apple.Terminal\xFF", S(), S(), "Caf\xE9"},
       {"Terminal", "com.apple.Terminal\xEF\xBF\xBD", true, true, false}},
  };
  // One source serves every row, so each read must reflect the window made active just before it
  // rather than an earlier row's answer.
  auto source = make_source();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Windows from earlier rows stay alive, and only the active one changes.
    client_.set_active_window(client_.create_window(row.props));
    EXPECT_EQ(read_active_window(*source), row.expected);
  }
}

TEST_F(X11FrontmostTest, NoActiveWindowOrOneThatVanished) {
  auto source = make_source();
  Window w = client_.create_window({S(), S(), "xterm", "XTerm"});
  client_.set_input_focus(w);  // focus alone does not count while a window manager says otherwise

  client_.set_active_window(None);
  EXPECT_FALSE(source->frontmost_application());

  client_.set_active_window(w);
  // The active window now names a window that no longer exists.
  client_.destroy_window(w);
  EXPECT_FALSE(source->frontmost_application());  // BadWindow must not end the process

  client_.set_active_window(0x3fffff0);  // an id that never existed
  EXPECT_FALSE(source->frontmost_application());
  // With no frontmost application, read_active_window gives "Unknown", no bundle id and all flags
  // false.
  EXPECT_EQ(read_active_window(*source), (ActiveWindow{"Unknown", S(), false, false, false}));
}

// No active window is ever published in this test, so the source falls back to the X input focus.
TEST_F(X11FrontmostTest, WithoutAWindowManagerTheInputFocusCounts) {
  auto source = make_source();
  Window code = client_.create_window({S(), S(), "code", "Code"});
  // The focus sits on a child window with no properties. Reading "code" back means the source
  // looks past the focused window to its parent's properties.
  Window inner = client_.create_window({}, code);  // focus on a child of the client window
  Window xterm = client_.create_window({S(), S(), "xterm", "XTerm"});

  client_.set_input_focus(inner);
  ASSERT_TRUE(source->frontmost_application());
  EXPECT_EQ(source->frontmost_application()->bundle_id, "code");

  client_.set_input_focus(xterm);
  EXPECT_EQ(source->frontmost_application()->localized_name, "XTerm");

  // PointerRoot and None are focus values that name no window, so no application counts as
  // frontmost.
  client_.set_input_focus(PointerRoot);
  EXPECT_FALSE(source->frontmost_application());
  client_.set_input_focus(None);
  EXPECT_FALSE(source->frontmost_application());
}

// Two threads each read 300 times at once through the same source. ASSERT_EQ inside the lambda
// only returns from the lambda, but the failure is still recorded.
TEST_F(X11FrontmostTest, TwoThreadsAtOnce) {
  auto source = make_source();
  client_.set_active_window(client_.create_window({"org.gnome.TextEditor", S(), S(), "Gnome-text-editor"}));
  const ActiveWindow expected{"Text Editor", "org.gnome.TextEditor", false, false, false};
  auto reader = [&] {
    for (int i = 0; i < 300; ++i) ASSERT_EQ(read_active_window(*source), expected);
  };
  std::thread a(reader), b(reader);
  a.join();
  b.join();
}

TEST_F(X11FrontmostTest, IdleRisesWithoutInputAndFallsAfterInput) {
  auto source = make_source();
  // Moving the pointer counts as input, so the idle time starts near zero.
  ASSERT_EQ(test::run_program({"xdotool", "mousemove", "10", "10"}), 0) << "xdotool (package xdotool)";
  std::optional<double> first = source->seconds_since_last_input();
  ASSERT_TRUE(first);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  std::optional<double> later = source->seconds_since_last_input();
  ASSERT_TRUE(later);
  EXPECT_GT(*later, *first);
  // The bound of 0.3 s sits below the 400 ms sleep to leave room for timing slack.
  EXPECT_GE(*later, 0.3);

  // The pointer moves to a new position so the server sees fresh input.
  ASSERT_EQ(test::run_program({"xdotool", "mousemove", "200", "150"}), 0);
  std::optional<double> after_input = source->seconds_since_last_input();
  ASSERT_TRUE(after_input);
  EXPECT_LT(*after_input, *later);
  // Right after input, read_active_window must not mark the window idle.
  EXPECT_FALSE(read_active_window(*source).is_idle);
}

}  // namespace
}  // namespace fw
