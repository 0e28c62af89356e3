// The whole application under its own Xvfb: the real executable (copied next
// to a fixture daemon), HOME and XDG_RUNTIME_DIR in a temporary folder, and a
// test script run in the detail window's page through the test-only hook.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform_support/app_process.hpp"
#include "support/child_servers.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "platform_support/x_windows.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Records every line the application writes to the daemon, keeping its
// output open as a live daemon does.
constexpr const char* fixture_daemon = R"(#!/bin/sh
while IFS= read -r line; do
  printf '%s\n' "$line" >> "$HOME/daemon-input.log"
done
)";

constexpr const char* bridge_script = R"(
const post = (cmd, args) => window.webkit.messageHandlers.ferrowatch.postMessage({cmd, args})
    .then((v) => ({ok: v}), (e) => ({err: e.message}));
const refused = document.createElement('iframe');
refused.src = 'data:text/html,<script>parent.frameRan = true<\/script>';
document.body.appendChild(refused);
const ours = document.createElement('iframe');
await new Promise((done) => {
  ours.onload = done;
  ours.src = '/index.html#frame';
  document.body.appendChild(ours);
});
const status = await post('get_status', {});
return {
  status: status.ok ? Object.keys(status.ok) : status,
  open_url: await post('open_url', {}),
  quit: await post('quit', {}),
  listen: await post('event:listen', {event: 'window-changed'}),
  other_origin_frame_ran: window.frameRan === true,
};
)";

constexpr const char* quit_script = R"(
window.webkit.messageHandlers.ferrowatch.postMessage({cmd: 'quit_app', args: {}});
return 'quitting';
)";

// From the popup's page: the plug-ins behind the permission table.
constexpr const char* plugin_script = R"(
const post = (cmd, args) => window.webkit.messageHandlers.ferrowatch.postMessage({cmd, args})
    .then((v) => ({ok: v}), (e) => ({err: e.message}));
const events = [];
const previous = window.__ferrowatchEvent;
window.__ferrowatchEvent = (event, payload) => {
  if (event === 'child') events.push(payload); else if (previous) previous(event, payload);
};
const sidecar = {program: 'binaries/ferrowatch-sidecar', sidecar: true, args: ['--version']};
const out = {
  name: await post('app:name', {}),
  enabled_before: await post('autostart:is_enabled', {}),
  enable: await post('autostart:enable', {}),
  enabled_after: await post('autostart:is_enabled', {}),
  execute: await post('shell:execute', sidecar),
  plain: await post('shell:execute', {program: '/bin/sh', args: ['-c', 'true']}),
  listen: await post('event:listen', {event: 'child'}),
  spawn: await post('shell:spawn', {...sidecar, onEvent: 'child'}),
};
for (let i = 0; i < 200 && !events.some((e) => e.event === 'Terminated'); ++i) {
  await new Promise((done) => setTimeout(done, 25));
}
out.spawn = typeof out.spawn.ok === 'number' ? 'pid' : out.spawn;
out.events = events;
return out;
)";

// Answers "--version" and ends; records any other run like the live daemon.
constexpr const char* versioned_daemon = R"(#!/bin/sh
if [ "$1" = "--version" ]; then echo "sidecar 1.0"; exit 3; fi
while IFS= read -r line; do
  printf '%s\n' "$line" >> "$HOME/daemon-input.log"
done
)";

class AppEndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
    ASSERT_TRUE(bus_.ok()) << bus_.error();
    const fs::path built = fs::path(FERROWATCH_BIN_DIR) / "ferrowatch";
    ASSERT_TRUE(fs::exists(built)) << built;
    fs::create_directories(dir_.path() / "bin");
    fs::copy_file(built, app_path());
    dir_.write("bin/ferrowatch-sidecar", fixture_daemon, true);
    fs::create_directories(dir_.path() / "home");
    fs::create_directories(dir_.path() / "runtime");
    ::chmod((dir_.path() / "runtime").c_str(), 0700);
    dir_.write("script.js", bridge_script);
  }

  fs::path app_path() const { return dir_.path() / "bin" / "ferrowatch"; }

  std::map<std::string, std::string> env() const {
    return {{"HOME", (dir_.path() / "home").string()},
            {"XDG_RUNTIME_DIR", (dir_.path() / "runtime").string()},
            {"DISPLAY", xvfb_.display()},
            // A bus of its own: without one GLib would start a bus for the display.
            {"DBUS_SESSION_BUS_ADDRESS", bus_.report()},
            {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
            {"NO_AT_BRIDGE", "1"},  // no accessibility bus of its own to outlive the test
            {"FERROWATCH_TEST_SCRIPT", (dir_.path() / "script.js").string()},
            {"FERROWATCH_TEST_TOGGLE_POPUP", "700,30"}};
  }

  std::unique_ptr<test::AppProcess> launch_with(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> all = env();
    for (const auto& [key, value] : extra) all[key] = value;
    return std::make_unique<test::AppProcess>(app_path().string(), all);
  }

  std::unique_ptr<test::AppProcess> launch() {
    return std::make_unique<test::AppProcess>(app_path().string(), env());
  }

  std::string daemon_input() const {
    return fs::exists(dir_.path() / "home" / "daemon-input.log") ? dir_.read("home/daemon-input.log") : "";
  }

  // The window titled "Ferrowatch" whose inside is `width` x `height`. A
  // client-side decorated window (the detail window) is wider by its frame:
  // without a window manager GTK sets no _GTK_FRAME_EXTENTS, so a frame of
  // the same width all round (at most 8 px, the resize border) is allowed.
  std::optional<test::XTopLevel> top_level(int width, int height) const {
    for (const test::XTopLevel& w : test::list_top_levels()) {
      const int border_x = w.content_width() - width;
      const int border_y = w.content_height() - height;
      if (w.title == "Ferrowatch" && border_x == border_y && border_x >= 0 && border_x <= 16 &&
          border_x % 2 == 0) {
        return w;
      }
    }
    return std::nullopt;
  }

  test::XvfbServer xvfb_{"1600x1200x24"};
  test::DbusDaemon bus_;
  test_support::TempDir dir_;
};

std::string describe(const std::vector<test::XTopLevel>& windows) {
  std::string out;
  for (const test::XTopLevel& w : windows) {
    out += "\n  \"" + w.title + "\" " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
           std::to_string(w.x) + "+" + std::to_string(w.y) + (w.mapped ? " mapped" : " unmapped") +
           " frame " + std::to_string(w.frame[0]) + "," + std::to_string(w.frame[1]) + "," +
           std::to_string(w.frame[2]) + "," + std::to_string(w.frame[3]);
  }
  return out;
}

// Index of the first line containing `needle`, or -1.
long index_of(const std::vector<std::string>& lines, const std::string& needle) {
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(needle) != std::string::npos; });
  return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
}

TEST_F(AppEndToEndTest, StartsUpServesTheBridgeReopensAndQuits) {
  auto app = launch();
  ASSERT_TRUE(app->started());

  // The page's calls through the real bridge and dispatcher.
  std::optional<std::string> result = app->wait_for_stdout("[test-script] detail ");
  ASSERT_TRUE(result) << testing::PrintToString(app->stderr_lines());
  json got = json::parse(result->substr(std::string("[test-script] detail ").size()));
  EXPECT_EQ(got["status"], json::parse(R"(["running","authenticated","paused","active_runs","error"])"));
  EXPECT_EQ(got["open_url"],
            json({{"err", "invalid args `url` for command `open_url`: command open_url missing required key url"}}));
  EXPECT_EQ(got["quit"], json({{"err", "Command quit not found"}}));
  EXPECT_EQ(got["listen"], json({{"err", "Command event:listen not allowed on window detail"}}));
  EXPECT_EQ(got["other_origin_frame_ran"], false);

  // Start-up, in order, with the daemon spawned from next to the executable.
  ASSERT_TRUE(app->wait_for_stderr("[sidecar] Spawned successfully (pid: "));
  const std::vector<std::string> log = app->stderr_lines();
  const std::vector<std::string> in_order = {
      "[ferrowatch] Popup window pre-created (hidden)",
      "[ferrowatch] Tray created with id: main",
      "[ferrowatch] Setup complete",
      "[ferrowatch] Main window created on startup",
  };
  long previous = -1;
  for (const std::string& line : in_order) {
    const long at = index_of(log, line);
    EXPECT_GT(at, previous) << line << " in " << testing::PrintToString(log);
    previous = at;
  }
  EXPECT_GE(index_of(log, "[sidecar] Resolved path: " + (dir_.path() / "bin" / "ferrowatch-sidecar").string()), 0);
  EXPECT_EQ(index_of(log, "Failed to start sidecar"), -1);

  // The popup (toggled open by the test hook at 700,30) and the detail window.
  std::optional<test::XTopLevel> popup;
  std::optional<test::XTopLevel> detail;
  ASSERT_TRUE(test_support::eventually([&] {
    popup = top_level(360, 520);
    detail = top_level(960, 680);
    return popup && popup->mapped && detail && detail->mapped;
  })) << describe(test::list_top_levels());
  EXPECT_EQ(popup->x, 700);
  EXPECT_EQ(popup->y, 30);

  // The window tracker reports to the daemon.
  EXPECT_TRUE(test_support::eventually([&] { return daemon_input().find("\"windowFocus\"") != std::string::npos; },
                                       std::chrono::seconds(20)));

  // A second launch while the detail window exists only shows it, and ends.
  EXPECT_EQ(launch()->wait_exit(), 0);
  // Closed, then launched again: the detail window is built anew and the
  // popup hidden.
  dir_.write("script.js", quit_script);
  test::request_close(detail->id);
  ASSERT_TRUE(test_support::eventually([&] { return !top_level(960, 680).has_value(); }));
  EXPECT_EQ(launch()->wait_exit(), 0);
  ASSERT_TRUE(app->wait_for_stderr("[ferrowatch] Detail window created"));
  // The application is made regular before the window is built (other
  // threads' lines may fall in between).
  EXPECT_GT(index_of(app->stderr_lines(), "[ferrowatch] Detail window created"),
            index_of(app->stderr_lines(), "[ferrowatch] after activateIgnoringOtherApps: isActive="));
  EXPECT_TRUE(test_support::eventually([&] {
    auto again = top_level(960, 680);
    auto hidden_popup = top_level(360, 520);
    return again && again->mapped && hidden_popup && !hidden_popup->mapped;
  }));

  // The new detail page runs the quit script: status 0, nothing sent to stop
  // the daemon.
  EXPECT_EQ(app->wait_exit(), 0);
  EXPECT_EQ(daemon_input().find("stop"), std::string::npos) << daemon_input();
}

TEST_F(AppEndToEndTest, ThePopupPageReachesLaunchAtLoginAndTheDaemonLauncherOnly) {
  dir_.write("bin/ferrowatch-sidecar", versioned_daemon, true);
  dir_.write("plugins.js", plugin_script);
  auto app = launch_with({{"FERROWATCH_TEST_SCRIPT", (dir_.path() / "plugins.js").string()},
                          {"FERROWATCH_TEST_SCRIPT_WINDOW", "popup"}});
  ASSERT_TRUE(app->started());
  std::optional<std::string> result = app->wait_for_stdout("[test-script] popup ");
  ASSERT_TRUE(result) << testing::PrintToString(app->stderr_lines());
  json got = json::parse(result->substr(std::string("[test-script] popup ").size()));
  EXPECT_EQ(got["name"], json({{"ok", "Ferrowatch"}}));
  EXPECT_EQ(got["enabled_before"], json({{"ok", false}}));
  EXPECT_EQ(got["enable"], json({{"ok", nullptr}}));
  EXPECT_EQ(got["enabled_after"], json({{"ok", true}}));
  EXPECT_TRUE(fs::exists(dir_.path() / "home/.config/autostart/com.ferrowatch.desktop.desktop"));
  EXPECT_EQ(got["execute"],
            json({{"ok", {{"code", 3}, {"signal", nullptr}, {"stdout", "sidecar 1.0\n"}, {"stderr", ""}}}}));
  EXPECT_EQ(got["plain"], json({{"err", "Command shell:execute not allowed: program /bin/sh run as a plain "
                                        "program is outside its scope"}}));
  EXPECT_EQ(got["listen"], json({{"ok", nullptr}}));
  EXPECT_EQ(got["spawn"], "pid");
  EXPECT_EQ(got["events"], json::parse(R"([{"event":"Stdout","payload":"sidecar 1.0"},
                                          {"event":"Terminated","payload":{"code":3,"signal":null}}])"));
}

}  // namespace
}  // namespace fw
