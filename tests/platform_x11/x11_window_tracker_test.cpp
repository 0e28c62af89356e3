#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/window_tracker_loop.hpp"
#include "platform/linux/linux_frontmost_source.hpp"
#include "support/child_servers.hpp"
#include "support/fake_monotonic_clock.hpp"
#include "support/temp_dir.hpp"
#include "test_windows.hpp"
#include "window_tracker/read_active_window.hpp"

namespace fw {
namespace {

using namespace std::chrono_literals;
using Dur = std::chrono::microseconds;
using S = std::optional<std::string>;
using test::WindowProps;

// A window whose WM_CLASS holds exactly these bytes.
WindowProps raw_wm_class(std::string bytes) { return {S(), S(), S(), S(), std::move(bytes)}; }

// The tracker loop in virtual time over the real X source: at each tick the
// test's window manager makes the timeline's window active, and the loop's
// snapshot reads it back from an Xvfb of the test's own.
class X11WindowTrackerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << xvfb_.error() << " (the xvfb package provides Xvfb)";
    ASSERT_TRUE(client_.ok()) << "cannot connect to " << xvfb_.display();
    // Zed names its entry after its class and writes no StartupWMClass.
    apps_.write("applications/dev.zed.Zed.desktop", "[Desktop Entry]\nName=Zed\nExec=zed\n");
    // A vendor's subfolder: the desktop id is "vendor-cursor".
    apps_.write("applications/vendor/cursor.desktop",
                "[Desktop Entry]\nName=Cursor\nStartupWMClass=Cursor\n");
  }

  // The "windowFocus" params by the time they were sent; is_ide is not sent,
  // so it is read back as is_dev_tool.
  using Sends = std::map<Dur, ActiveWindow>;

  Sends run(const std::map<Dur, WindowProps>& timeline, Dur horizon) {
    std::map<Dur, Window> windows;
    for (const auto& [at, props] : timeline) windows[at] = client_.create_window(props);

    LinuxSessionConfig config;
    config.bus_address = "unix:path=/nonexistent/ferrowatch-test-bus";  // no D-Bus idle monitor
    config.application_dirs = {apps_.path() / "applications"};
    LinuxFrontmostSource source(std::move(config));

    auto clock = std::make_shared<test_support::FakeMonotonicClock>(horizon);
    Sends sent;
    WindowTrackerPorts ports;
    ports.clock = clock;
    ports.snapshot = [&, clock] {
      client_.set_active_window(std::prev(windows.upper_bound(clock->elapsed()))->second);
      return read_active_window(source);
    };
    ports.emit = [](std::string_view, std::string) {};
    ports.send_window_focus = [&, clock](nlohmann::json params) -> asio::awaitable<Result<void>> {
      const bool dev = params.at("is_dev_tool").get<bool>();
      ActiveWindow window{params.at("app_name").get<std::string>(), S(), dev, dev,
                          params.at("is_idle").get<bool>()};
      if (!params.at("bundle_id").is_null()) window.bundle_id = params.at("bundle_id").get<std::string>();
      sent[clock->elapsed()] = std::move(window);
      co_return success();
    };

    asio::io_context io;
    bool stopped = false;
    asio::co_spawn(io, window_tracker_loop(std::move(ports)), [&](std::exception_ptr e) {
      try {
        if (e) std::rethrow_exception(e);
      } catch (const test_support::LoopStopped&) {
        stopped = true;
      }
    });
    io.run();
    EXPECT_TRUE(stopped) << "the loop ended on its own";
    return sent;
  }

  test::XvfbServer xvfb_;
  test::TestDisplay client_;
  test_support::TempDir apps_;
};

// A new window in front every tick: what the daemon is told, and that it is
// told at that tick whenever any field it reads changed.
TEST_F(X11WindowTrackerTest, EveryChangeTheDaemonCanSeeIsSentAtTheNextTick) {
  struct Row {
    const char* label;
    WindowProps window;
    ActiveWindow sent;  // as sent at this tick; is_idle false throughout
    bool sends;
  };
  const std::vector<Row> rows = {
      {"an Electron editor", {S(), S(), "code", "Electron"}, {"Electron", "Electron", true, true, false}, true},
      {"another Electron application", {S(), S(), "slack", "Electron"},
       {"Electron", "Electron", false, false, false}, true},
      {"a GTK id on an editor's class", {"org.example.Notes", S(), "code", "Code"},
       {"Code", "org.example.Notes", true, true, false}, true},
      {"the same GTK id on another class", {"org.example.Notes", S(), "notes", "Notes"},
       {"Notes", "org.example.Notes", false, false, false}, true},
      {"WM_CLASS without a NUL", raw_wm_class(std::string("code")), {"code", "code", true, true, false}, true},
      {"WM_CLASS with an empty class and two NULs", raw_wm_class(std::string("kitty\0\0", 7)),
       {"kitty", "kitty", true, true, false}, true},
      {"WM_CLASS with the instance only", raw_wm_class(std::string("code\0", 5)),
       {"code", "code", true, true, false}, true},
      {"an entry named like the class, without StartupWMClass", {S(), S(), "dev.zed.Zed", "dev.zed.Zed"},
       {"Zed", "dev.zed.Zed", true, true, false}, true},
      {"an entry in a subfolder", {S(), S(), "cursor", "Cursor"}, {"Cursor", "vendor-cursor", true, true, false},
       true},
      {"the same window again", {S(), S(), "cursor", "Cursor"}, {"Cursor", "vendor-cursor", true, true, false},
       false},
  };
  auto tick = [](std::size_t i) { return Dur(5s) * static_cast<long>(i); };
  std::map<Dur, WindowProps> timeline;
  for (std::size_t i = 0; i < rows.size(); ++i) timeline[tick(i)] = rows[i].window;
  Sends sent = run(timeline, tick(rows.size() - 1));

  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].label);
    auto it = sent.find(tick(i));
    EXPECT_EQ(it != sent.end(), rows[i].sends);
    if (it != sent.end()) {
      EXPECT_EQ(it->second, rows[i].sent);
    }
  }
}

}  // namespace
}  // namespace fw
