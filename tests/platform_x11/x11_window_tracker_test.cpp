#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/window_tracker_loop.hpp"
#include "platform/linux/linux_frontmost_source.hpp"
#include "support/child_servers.hpp"
#include "support/fake_monotonic_clock.hpp"
#include "sidecar/protocol.hpp"
#include "support/temp_dir.hpp"
#include "test_windows.hpp"
#include "tracking/dev_tools.hpp"
#include "tracking/incoming_message.hpp"
#include "window_tracker/dev_tool_table.hpp"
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
      last_params_ = std::move(params);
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

  // The first "windowFocus" sent for this window, as the daemon reads its
  // line: the tool it books the time under, none when it books nothing.
  struct Booked {
    std::string app_name;
    bool is_dev_tool = false;
    std::optional<daemon::AppIdentity> tool;
  };
  Booked booked(const WindowProps& window) {
    run({{Dur(0), window}}, Dur(0));
    std::string line = notification_line("windowFocus", last_params_);
    line.pop_back();  // the line feed
    auto command = daemon::read_input_line(line);
    EXPECT_TRUE(command) << line;
    const auto* sample = command ? std::get_if<daemon::FocusSample>(&*command) : nullptr;
    if (!sample) return {};
    return {sample->app_name, sample->is_dev_tool,
            daemon::dev_tool_identity(sample->bundle_id, sample->app_name, sample->is_dev_tool)};
  }

  test::XvfbServer xvfb_;
  test::TestDisplay client_;
  test_support::TempDir apps_;
  nlohmann::json last_params_;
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
      {"an Electron editor", {S(), S(), "code", "Electron"}, {"Visual Studio Code", "code", true, true, false},
       true},
      {"another Electron application", {S(), S(), "slack", "Electron"},
       {"Electron", "Electron", false, false, false}, true},
      {"a GTK id on an editor's class", {"org.example.Notes", S(), "code", "Code"},
       {"Visual Studio Code", "Code", true, true, false}, true},
      {"the same GTK id on another class", {"org.example.Notes", S(), "notes", "Notes"},
       {"Notes", "org.example.Notes", false, false, false}, true},
      {"WM_CLASS without a NUL", raw_wm_class(std::string("code")),
       {"Visual Studio Code", "code", true, true, false}, true},
      {"WM_CLASS with an empty class and two NULs", raw_wm_class(std::string("kitty\0\0", 7)),
       {"kitty", "kitty", true, true, false}, true},
      {"WM_CLASS with the instance only", raw_wm_class(std::string("code\0", 5)),
       {"Visual Studio Code", "code", true, true, false}, true},
      {"an entry named like the class, without StartupWMClass", {S(), S(), "dev.zed.Zed", "dev.zed.Zed"},
       {"Zed", "dev.zed.Zed", true, true, false}, true},
      {"an entry in a subfolder", {S(), S(), "cursor", "Cursor"}, {"Cursor", "Cursor", true, true, false}, true},
      {"the same window again", {S(), S(), "cursor", "Cursor"}, {"Cursor", "Cursor", true, true, false}, false},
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

// Every name of the table, as a window's class and as its GTK application
// id, is booked by the daemon under its tool's key; so is a window that a
// fixed identifier finds. Electron's and ToDesktop's identifiers name no
// tool: such a window is booked under its own name.
TEST_F(X11WindowTrackerTest, EveryIdentityIsBookedUnderItsToolsKey) {
  auto expect_tool = [&](const WindowProps& window, const DevTool& tool) {
    Booked seen = booked(window);
    EXPECT_TRUE(seen.is_dev_tool);
    ASSERT_TRUE(seen.tool);
    EXPECT_EQ(seen.tool->key, tool.key);
    EXPECT_EQ(seen.tool->display_name, tool.display_name);
    EXPECT_EQ(seen.tool->activity_type, tool.activity_type);
  };
  for (const DevTool& tool : dev_tools()) {
    for (std::string_view identity : tool.identities) {
      const std::string name(identity);
      SCOPED_TRACE(name);
      expect_tool({S(), S(), name, name}, tool);
      expect_tool({name, S(), "notes", "Notes"}, tool);
    }
  }
  for (const DevToolIdentifier& fixed : dev_tool_identifiers()) {
    const std::string name(fixed.identifier);
    SCOPED_TRACE(name);
    auto tool = std::find_if(dev_tools().begin(), dev_tools().end(),
                             [&](const DevTool& t) { return t.key == fixed.tool_key; });
    if (tool != dev_tools().end()) {
      expect_tool({name, S(), "notes", "Notes"}, *tool);
      expect_tool({name + ".Helper", S(), "notes", "Notes"}, *tool);
    } else {
      EXPECT_EQ(fixed.tool_key, "");
      Booked seen = booked({name + ".Notes", S(), "notes", "Notes"});
      ASSERT_TRUE(seen.tool);
      EXPECT_EQ(seen.tool->key, "notes");
    }
  }
}

// However a tool was launched (a desktop entry of any file name, in a
// subfolder, with a Name of the user's choosing, or a KDE desktop file),
// its time goes under the tool's own key; the entry's Name is shown.
TEST_F(X11WindowTrackerTest, ALauncherBooksTheToolsOwnKey) {
  apps_.write("applications/vendor/cursor.desktop",
              "[Desktop Entry]\nName=cursor-vendor-subfolder\nStartupWMClass=Cursor\n");
  apps_.write("applications/sub/my-kitty.desktop", "[Desktop Entry]\nName=my-kitty\nStartupWMClass=kitty\n");
  apps_.write("applications/alacritty-work.desktop",
              "[Desktop Entry]\nName=Alacritty (work)\nStartupWMClass=Alacritty\n");
  apps_.write("applications/editor.desktop", "[Desktop Entry]\nName=Editor\nStartupWMClass=VSCodium\n");
  apps_.write("applications/jetbrains-idea-ce-a1b2c3.desktop",
              "[Desktop Entry]\nName=IntelliJ IDEA Community Edition 2024.1\nStartupWMClass=jetbrains-idea-ce\n");
  apps_.write("applications/work/shell.desktop", "[Desktop Entry]\nName=Work shell\n");
  // A Snap entry whose StartupWMClass is not the class the window gives.
  apps_.write("applications/code_code.desktop", "[Desktop Entry]\nName=Visual Studio Code\nStartupWMClass=Code\n");
  apps_.write("applications/app.drey.Warp.desktop", "[Desktop Entry]\nName=Warp\n");
  struct Row {
    const char* label;
    WindowProps window;
    std::string app_name;
    std::optional<std::string> key;  // none: nothing is booked
    std::string activity_type = "coding";
  };
  const std::vector<Row> rows = {
      {"an entry in a vendor's subfolder", {S(), S(), "cursor", "Cursor"}, "cursor-vendor-subfolder", "cursor"},
      {"an entry in a subfolder, renamed", {S(), S(), "kitty", "kitty"}, "my-kitty", "kitty", "executing"},
      {"a user's own launcher", {S(), S(), "Alacritty", "Alacritty"}, "Alacritty (work)", "alacritty", "executing"},
      {"a launcher of any file name", {S(), S(), "vscodium", "VSCodium"}, "Editor", "vscode"},
      {"the IDE installer's launcher", {S(), S(), "jetbrains-idea-ce", "jetbrains-idea-ce"},
       "IntelliJ IDEA Community Edition 2024.1", "idea"},
      {"a KDE desktop file of a launcher", {S(), "work-shell.desktop", "konsole", "konsole"}, "Work shell",
       "konsole", "executing"},
      {"a GTK application id of no tool on a tool's class", {"org.example.Term", S(), "kitty", "kitty"}, "kitty",
       "kitty", "executing"},
      {"a lower-case Snap class", {S(), S(), "code", "code"}, "Visual Studio Code", "vscode"},
      {"Electron's class, the editor's instance", {S(), S(), "code", "Electron"}, "Visual Studio Code", "vscode"},
      {"another program named Warp", {"app.drey.Warp", S(), "warp", "Warp"}, "Warp", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Booked seen = booked(row.window);
    EXPECT_EQ(seen.app_name, row.app_name);
    EXPECT_EQ(seen.is_dev_tool, row.key.has_value());
    EXPECT_EQ(seen.tool ? std::optional<std::string>(seen.tool->key) : std::nullopt, row.key);
    if (seen.tool) {
      EXPECT_EQ(seen.tool->activity_type, row.activity_type);
    }
  }
}

}  // namespace
}  // namespace fw
