#include "app/window_tracker_loop.hpp"

#include <optional>
#include <utility>

#include "util/log.hpp"
#include "util/time_format.hpp"

namespace fw {
namespace {

struct Sent {
  ActiveWindow window;
  MonotonicClock::time_point at;  // the tick's time, not when the write ended
};

struct TrackerState {
  std::optional<std::string> last_emitted_bundle_id;
  // The last line the daemon took. Until it has taken the snapshot in
  // front, the line goes again at every tick: at start the first tick comes
  // before the daemon's input pipe is there.
  std::optional<Sent> delivered;
  // The last send that fell due on the change-or-30-s cadence, whatever its
  // outcome: a failure is logged on that cadence, not at every retry.
  std::optional<Sent> attempted;
};

// Every field the daemon reads: two windows of one bundle identifier (two
// Electron applications, one GTK id under two window classes) may differ in
// name and verdict, and the daemon books by name as well.
bool differs_for_daemon(const ActiveWindow& a, const ActiveWindow& b) {
  return a.app_name != b.app_name || a.bundle_id != b.bundle_id ||
         a.is_dev_tool != b.is_dev_tool || a.is_idle != b.is_idle;
}

bool send_due(const std::optional<Sent>& last, const ActiveWindow& snapshot,
              MonotonicClock::time_point now) {
  if (!last) return true;
  if (differs_for_daemon(snapshot, last->window)) return true;
  // Whole seconds: 29.999 s does not count as 30.
  return std::chrono::duration_cast<std::chrono::seconds>(now - last->at) >= window_focus_repeat;
}

asio::awaitable<void> run_tick(WindowTrackerPorts& ports, TrackerState& state) {
  ActiveWindow snapshot = ports.snapshot();
  MonotonicClock::time_point now = ports.clock->now();

  if (snapshot.bundle_id != state.last_emitted_bundle_id) {
    state.last_emitted_bundle_id = snapshot.bundle_id;
    ports.emit("window-changed", serialize_active_window(snapshot));
  }
  const bool on_cadence = send_due(state.attempted, snapshot, now);
  if (!on_cadence && !send_due(state.delivered, snapshot, now)) co_return;

  Result<void> sent =
      co_await ports.send_window_focus(window_focus_params(snapshot, ports.wall_clock()));
  if (sent.ok()) {
    state.delivered = Sent{snapshot, now};
    state.attempted = Sent{std::move(snapshot), now};
  } else if (on_cadence) {
    log_line("[window_tracker] Failed to send windowFocus: " + sent.error());
    state.attempted = Sent{std::move(snapshot), now};
  }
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
  // Fixed schedule: each tick is due one interval after the previous due
  // time, so ticks missed while a send was blocked complete back to back.
  MonotonicClock::time_point due = ports.clock->now();
  for (;;) {
    co_await ports.clock->wait_until(due);
    due += window_tracker_interval;
    co_await run_tick(ports, state);
  }
}

}  // namespace fw
