#pragma once
// The task that tells the daemon ("windowFocus") and the pages
// ("window-changed") which application is in front and whether the user is
// idle. It ticks every 5 s and never ends on its own. The pages hear of a
// new bundle identifier; the daemon of any change in what it is sent (name,
// bundle identifier, verdict, idle state), and again 30 s after the last
// send. A line the daemon could not take is not sent: it goes again at the
// next tick, and its failure is logged at most once per change or 30 s.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include "app/monotonic_clock.hpp"
#include "util/result.hpp"
#include "window_tracker/active_window.hpp"

namespace fw {

struct WindowTrackerPorts {
  // One snapshot, e.g. read_active_window over the platform's source.
  std::function<ActiveWindow()> snapshot;
  // Emits an event to every page; the outcome is not looked at.
  std::function<void(std::string_view event, std::string payload_json)> emit;
  // Sends the "windowFocus" notification with these params to the daemon.
  std::function<asio::awaitable<Result<void>>(nlohmann::json params)> send_window_focus;
  std::shared_ptr<MonotonicClock> clock = std::make_shared<SteadyMonotonicClock>();
  // The wall clock read for the notification's timestamp.
  std::function<std::chrono::system_clock::time_point()> wall_clock = [] {
    return std::chrono::system_clock::now();
  };
};

inline constexpr std::chrono::seconds window_tracker_interval{5};
inline constexpr std::chrono::seconds window_focus_repeat{30};

// The "windowFocus" params: app_name, bundle_id (or null), is_dev_tool,
// is_idle and the RFC 3339 UTC `timestamp`.
nlohmann::json window_focus_params(const ActiveWindow& window,
                                   std::chrono::system_clock::time_point built_at);

asio::awaitable<void> window_tracker_loop(WindowTrackerPorts ports);

}  // namespace fw
