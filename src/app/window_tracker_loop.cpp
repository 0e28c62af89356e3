#include "app/window_tracker_loop.hpp"

#include <optional>
#include <utility>

#include "util/log.hpp"
#include "util/time_format.hpp"

namespace fw {
namespace {

struct TrackerState {
  std::optional<std::string> last_emitted_bundle_id;
  std::optional<ActiveWindow> last_sent;
  MonotonicClock::time_point last_send_instant;
};

// Every field the daemon reads: two windows of one bundle identifier (two
// Electron applications, one GTK id under two window classes) may differ in
// name and verdict, and the daemon books by name as well.
bool differs_for_daemon(const ActiveWindow& a, const ActiveWindow& b) {
  return a.app_name != b.app_name || a.bundle_id != b.bundle_id ||
         a.is_dev_tool != b.is_dev_tool || a.is_idle != b.is_idle;
}

bool should_send(const TrackerState& state, const ActiveWindow& snapshot,
                 MonotonicClock::time_point now) {
  if (!state.last_sent) return true;
  if (differs_for_daemon(snapshot, *state.last_sent)) return true;
  // Whole seconds: 29.999 s does not count as 30.
  return std::chrono::duration_cast<std::chrono::seconds>(now - state.last_send_instant) >=
         window_focus_repeat;
}

asio::awaitable<void> run_tick(WindowTrackerPorts& ports, TrackerState& state) {
  ActiveWindow snapshot = ports.snapshot();
  MonotonicClock::time_point now = ports.clock->now();

  if (snapshot.bundle_id != state.last_emitted_bundle_id) {
    state.last_emitted_bundle_id = snapshot.bundle_id;
    ports.emit("window-changed", serialize_active_window(snapshot));
  }
  if (!should_send(state, snapshot, now)) co_return;

  Result<void> sent =
      co_await ports.send_window_focus(window_focus_params(snapshot, ports.wall_clock()));
  if (!sent.ok()) log_line("[window_tracker] Failed to send windowFocus: " + sent.error());
  // A failed send counts for the cadence too, and the instant is the tick's,
  // not the moment the write finished.
  state.last_send_instant = now;
  state.last_sent = std::move(snapshot);
}

}  // namespace

nlohmann::json window_focus_params(const ActiveWindow& window,
                                   std::chrono::system_clock::time_point built_at) {
  nlohmann::json params = nlohmann::json::object();
  params["app_name"] = window.app_name;
  params["bundle_id"] = window.bundle_id ? nlohmann::json(*window.bundle_id) : nlohmann::json();
  params["is_dev_tool"] = window.is_dev_tool;
  params["is_idle"] = window.is_idle;
  params["timestamp"] = format_rfc3339_utc(built_at);
  return params;
}

asio::awaitable<void> window_tracker_loop(WindowTrackerPorts ports) {
  TrackerState state;
  state.last_send_instant = ports.clock->now();
  // Fixed schedule: each tick is due one interval after the previous due
  // time, so ticks missed while a send was blocked complete back to back.
  MonotonicClock::time_point due = state.last_send_instant;
  for (;;) {
    co_await ports.clock->wait_until(due);
    due += window_tracker_interval;
    co_await run_tick(ports, state);
  }
}

}  // namespace fw
