// The whole application under its own Xvfb: the real executable (copied next
// to a fixture daemon), HOME and XDG_RUNTIME_DIR in a temporary folder, and a
// test script run in the detail window's page through the test-only hook.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "frame_probe_script.hpp"
#include "platform_support/app_sandbox.hpp"
#include "platform_support/x_windows.hpp"
#include "support/child_servers.hpp"
#include "support/log_capture.hpp"
#include "util/time_format.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string bridge_script = std::string(R"(
const post = (cmd, args) => window.webkit.messageHandlers.ferrowatch.postMessage({cmd, args})
    .then((v) => ({ok: JSON.parse(v)}), (e) => ({err: JSON.parse(e.message)}));
)") + test::frame_probe_script + R"(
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
    .then((v) => ({ok: JSON.parse(v)}), (e) => ({err: JSON.parse(e.message)}));
const events = [];
let terminated;
const ended = new Promise((done) => { terminated = done; });
const previous = window.__ferrowatchEvent;
window.__ferrowatchEvent = (event, payload) => {
  if (event !== 'child') return previous && previous(event, payload);
  events.push(payload);
  if (payload.event === 'Terminated') terminated();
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
  bad_event: await post('shell:spawn', {...sidecar, onEvent: 'a child'}),
  spawn: await post('shell:spawn', {...sidecar, onEvent: 'child'}),
};
await Promise.race([ended, new Promise((done) => setTimeout(done, 20000))]);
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

// From a window's page: waits until `wanted` is drawn, then answers the
// page's text.
std::string live_figures_script(const std::string& wanted) {
  return "const wanted = " + json(wanted).dump() + ";\n" + R"(
for (let i = 0; i < 300 && !document.body.innerText.includes(wanted); ++i) {
  await new Promise((done) => setTimeout(done, 100));
}
return document.body.innerText;
)";
}

// A daemon that reports today's figures once at start-up, then records its
// input. Times are relative to `now`.
std::string live_daemon(std::chrono::system_clock::time_point now) {
  auto at = [now](double minutes_ago) {
    return format_rfc3339_utc(now - std::chrono::milliseconds(static_cast<long long>(minutes_ago * 60000)));
  };
  auto block = [&](const char* id, const char* repo, double start_ago, double end_ago, double minutes,
                   int lines_added) {
    return json{{"id", id}, {"tool", "claude-code"}, {"workspace_fingerprint", nullptr},
                {"canonical_repo_name", repo}, {"project_id", "p1"}, {"project_display_name", "Acme Platform"},
                {"effective_started_at", at(start_ago)}, {"effective_ended_at", at(end_ago)},
                {"effective_minutes", minutes}, {"auto_minutes", minutes}, {"tick_count", 10},
                {"lines_added", lines_added}, {"lines_deleted", 4}, {"files_changed", 3}, {"streams", nullptr}};
  };
  const json session = {{"id", "s-active"}, {"started_at", at(95)}, {"ended_at", nullptr}, {"is_active", true},
                        {"auto_minutes", 70}, {"tracked_in_window", 70}, {"tick_count", 40},
                        {"work_blocks", {block("b1", "acme/api", 95, 60, 32, 120), block("b2", "acme/api", 35, 1, 26, 40)}}};
  const json update = {
      {"jsonrpc", "2.0"},
      {"result",
       {{"method", "statusUpdate"}, {"running", true}, {"authenticated", true}, {"paused", false},
        {"active_runs", 1}, {"total_ticks", 120}, {"total_hours", 2.4}, {"current_session_hours", 1.2},
        {"session_count", 2}, {"activity_breakdown", {{"coding", 40}, {"debugging", 12}, {"reading", 8}}},
        {"day_activity",
         {{{"tool", "claude-code"}, {"start_time", at(95)}, {"end_time", at(0)}, {"activity_type", "coding"},
           {"tick_count", 40}, {"status", "active"}}}},
        {"sessions_with_blocks", {session}}, {"tracked_minutes_today", 146}, {"leverage_ratio", 3.2},
        {"sessions_generated_at", at(0.5)}}}};
  return "#!/bin/sh\ncat <<'EOF'\n" + update.dump() + "\nEOF\n" +
         std::string(test::RECORDING_DAEMON).substr(std::string_view("#!/bin/sh\n").size());
}

class AppEndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
    ASSERT_TRUE(bus_.ok()) << bus_.error();
    sandbox_.dir().write("script.js", bridge_script);
  }

  std::map<std::string, std::string> env() const {
    return sandbox_.env({{"DISPLAY", xvfb_.display()},
                         // A bus of its own: without one GLib would start a bus for the display.
                         {"DBUS_SESSION_BUS_ADDRESS", bus_.report()},
                         {"FERROWATCH_TEST_SCRIPT", (sandbox_.root() / "script.js").string()},
                         {"FERROWATCH_TEST_TOGGLE_POPUP", "700,30"}});
  }

  std::unique_ptr<test::AppProcess> launch_with(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> all = env();
    for (const auto& [key, value] : extra) all[key] = value;
    return std::make_unique<test::AppProcess>(sandbox_.app_path().string(), all);
  }

  std::unique_ptr<test::AppProcess> launch() { return launch_with({}); }

  std::string daemon_input() const { return sandbox_.daemon_input(); }

  json popup_visibility(const std::string& toggle, const char* script);

  void expect_live_figures(const std::string& label, int width, int height, const std::vector<std::string>& expected,
                           const std::string& shot_name);

  static std::optional<test::XTopLevel> top_level(int width, int height) {
    return test::find_app_window(width, height);
  }

  test::XvfbServer xvfb_{"1600x1200x24"};
  test::DbusDaemon bus_;
  test::AppSandbox sandbox_;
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
  // An earlier run was killed while it saved a sign-in: its temporary copy
  // holds the key.
  const fs::path leftover = sandbox_.home() / ".config/ferrowatch/.cli.json.4242.7.tmp";
  sandbox_.dir().write("home/.config/ferrowatch/.cli.json.4242.7.tmp", R"({"auth_state":"key"})");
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
  EXPECT_GE(index_of(log, "[sidecar] Resolved path: " + (sandbox_.root() / "bin" / "ferrowatch-sidecar").string()), 0);
  EXPECT_EQ(index_of(log, "Failed to start sidecar"), -1);
  EXPECT_FALSE(fs::exists(leftover));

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
  sandbox_.dir().write("script.js", quit_script);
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
  sandbox_.set_daemon(versioned_daemon);
  sandbox_.dir().write("plugins.js", plugin_script);
  auto app = launch_with({{"FERROWATCH_TEST_SCRIPT", (sandbox_.root() / "plugins.js").string()},
                          {"FERROWATCH_TEST_SCRIPT_WINDOW", "popup"}});
  ASSERT_TRUE(app->started());
  std::optional<std::string> result = app->wait_for_stdout("[test-script] popup ");
  ASSERT_TRUE(result) << testing::PrintToString(app->stderr_lines());
  json got = json::parse(result->substr(std::string("[test-script] popup ").size()));
  EXPECT_EQ(got["name"], json({{"ok", "Ferrowatch"}}));
  EXPECT_EQ(got["enabled_before"], json({{"ok", false}}));
  EXPECT_EQ(got["enable"], json({{"ok", nullptr}}));
  EXPECT_EQ(got["enabled_after"], json({{"ok", true}}));
  EXPECT_TRUE(fs::exists(sandbox_.home() / ".config/autostart/com.ferrowatch.desktop.desktop"));
  EXPECT_EQ(got["execute"],
            json({{"ok", {{"code", 3}, {"signal", nullptr}, {"stdout", "sidecar 1.0\n"}, {"stderr", ""}}}}));
  EXPECT_EQ(got["plain"], json({{"err", "Command shell:execute not allowed: program /bin/sh run as a plain "
                                        "program is outside its scope"}}));
  EXPECT_EQ(got["listen"], json({{"ok", nullptr}}));
  EXPECT_EQ(got["bad_event"], json({{"err", "invalid args `onEvent` for command `shell:spawn`: Event name must "
                                            "include only alphanumeric characters, `-`, `/`, `:` and `_`"}}));
  EXPECT_EQ(got["spawn"], "pid");
  EXPECT_EQ(got["events"], json::parse(R"([{"event":"Stdout","payload":"sidecar 1.0"},
                                          {"event":"Terminated","payload":{"code":3,"signal":null}}])"));
}

// From the popup's page: the visibility states WebKit reports, whether a
// frame was drawn in the first second, and, once shown, the states after
// open_detail hid the popup again.
constexpr const char* visibility_script = R"(
const states = [document.visibilityState];
const changed = () => new Promise((done) => document.addEventListener('visibilitychange', done, {once: true}));
const within = (promise, ms) => Promise.race([promise, new Promise((done) => setTimeout(() => done(false), ms))]);
document.addEventListener('visibilitychange', () => states.push(document.visibilityState));
const framed = await within(new Promise((done) => requestAnimationFrame(() => done(true))), 1000);
if (document.visibilityState === 'visible' || (await within(changed(), 10000)) !== false) {
  const hidden = changed();
  await window.webkit.messageHandlers.ferrowatch.postMessage({cmd: 'open_detail', args: {}});
  await within(hidden, 10000);
}
return {states, framed};
)";

// The popup page's visibility states until it reads hidden (10 s at most),
// hiding nothing itself: a page drawn unseen at start-up is visible for a
// moment and hidden again when that draw is over.
constexpr const char* settled_visibility_script = R"(
const states = [document.visibilityState];
document.addEventListener('visibilitychange', () => states.push(document.visibilityState));
const deadline = Date.now() + 10000;
while (document.visibilityState !== 'hidden' && Date.now() < deadline) {
  await new Promise((done) => setTimeout(done, 100));
}
return {states};
)";

// Signed in, with the live daemon: the window's page shows `expected` once
// `expected[0]` is drawn; the window is saved as build/<preset>/screenshots/<shot>.
void AppEndToEndTest::expect_live_figures(const std::string& label, int width, int height,
                                          const std::vector<std::string>& expected, const std::string& shot_name) {
  sandbox_.set_daemon(live_daemon(std::chrono::system_clock::now()));
  const std::string auth = R"({"apiKey":"fwt_test","userId":"u1","email":"dev@example.com","authenticatedAt":"2026-12-15T08:00:00+00:00"})";
  sandbox_.dir().write("home/.config/ferrowatch/cli.json", json({{"auth_state", auth}}).dump());
  sandbox_.dir().write("live.js", live_figures_script(expected.front()));
  // The popup is shown only when it is the window looked at (it would cover
  // the detail window's screenshot).
  auto app = launch_with({{"FERROWATCH_TEST_SCRIPT", (sandbox_.root() / "live.js").string()},
                          {"FERROWATCH_TEST_SCRIPT_WINDOW", label},
                          {"FERROWATCH_TEST_TOGGLE_POPUP", label == "popup" ? "700,30" : ""}});
  ASSERT_TRUE(app->started());
  const std::string prefix = "[test-script] " + label + " ";
  std::optional<std::string> result = app->wait_for_stdout(prefix);
  ASSERT_TRUE(result) << testing::PrintToString(app->stderr_lines());
  const std::string text = json::parse(result->substr(prefix.size()));
  // Only the built pages draw figures; the placeholder page has none.
  if (text.find("The pages are not built") != std::string::npos) GTEST_SKIP() << "built without the pages";
  for (const std::string& wanted : expected) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " in\n" << text;
  }

  // The window as the user sees it, for the record.
  std::optional<test::XTopLevel> window = top_level(width, height);
  ASSERT_TRUE(window && window->mapped) << describe(test::list_top_levels());
  const fs::path shots = fs::path(FERROWATCH_BIN_DIR).parent_path() / "screenshots";
  fs::create_directories(shots);
  const fs::path shot = shots / shot_name;
  EXPECT_EQ(test::run_program({"import", "-display", xvfb_.display(), "-window", std::to_string(window->id),
                               shot.string()}),
            0);
  std::printf("%s screenshot: %s\n", label.c_str(), shot.c_str());
}

TEST_F(AppEndToEndTest, ThePopupDrawsTheDaemonsFiguresInTheRealWindow) {
  expect_live_figures("popup", 360, 520, {"2h 26m", "Tracking", "Mapped to Acme Platform", "+160 / -8"},
                      "popup-live-window.png");
}

TEST_F(AppEndToEndTest, TheDetailWindowDrawsTheDaemonsFiguresOnItsHomePage) {
  // Home's dev time is the sessions' own automatic minutes; the featured
  // block is the active session's first.
  expect_live_figures("detail", 960, 680,
                      {"1h 10m", "Tracking", "dev@example.com", "Mapped to Acme Platform", "+120 / -4", "3.2x"},
                      "detail-live-window.png");
}

// The visibility script's answer from the popup's page, launched with `toggle`
// as the test hook's tray click ("" for none); null when it never came.
json AppEndToEndTest::popup_visibility(const std::string& toggle, const char* script) {
  sandbox_.dir().write("visibility.js", script);
  auto app = launch_with({{"FERROWATCH_TEST_SCRIPT", (sandbox_.root() / "visibility.js").string()},
                          {"FERROWATCH_TEST_SCRIPT_WINDOW", "popup"},
                          {"FERROWATCH_TEST_TOGGLE_POPUP", toggle}});
  const std::string prefix = "[test-script] popup ";
  std::optional<std::string> result = app->wait_for_stdout(prefix);
  if (!result) ADD_FAILURE() << testing::PrintToString(app->stderr_lines());
  return result ? json::parse(result->substr(prefix.size())) : json();
}

// The pages rely on WebKit reporting the popup's page hidden while its window
// is: the popup is pre-created hidden and stays so until a tray click. Its
// page is drawn once unseen at start-up (mapped off-screen), when it may read
// "visible" for a moment; after that it is hidden until it is shown.
TEST_F(AppEndToEndTest, ThePopupsPageIsHiddenWhileItsWindowIsNeverShown) {
  json got = popup_visibility("", settled_visibility_script);
  ASSERT_TRUE(got.is_object());
  const std::vector<std::string> states = got["states"];
  ASSERT_FALSE(states.empty()) << got.dump();
  EXPECT_EQ(states.back(), "hidden") << got.dump();
}

TEST_F(AppEndToEndTest, ThePopupsPageIsVisibleWhileShownAndHiddenOnceHidden) {
  json got = popup_visibility("700,30", visibility_script);
  ASSERT_TRUE(got.is_object());
  std::vector<std::string> states = got["states"];
  // Loaded before or after the tray click's show: hidden first, or not.
  if (!states.empty() && states.front() == "hidden") states.erase(states.begin());
  EXPECT_EQ(states, (std::vector<std::string>{"visible", "hidden"})) << got.dump();
}

}  // namespace
}  // namespace fw
