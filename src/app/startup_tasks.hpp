#pragma once
// The three tasks that start-up spawns on the runtime, each with its own
// application handle: the daemon start, the window tracker and the delayed
// background update check; and the reopen task.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <memory>

#include "app/window_tracker_loop.hpp"
#include "shell/app_handle.hpp"

namespace fw {

class Supervisor;
class FrontmostSource;

inline constexpr std::chrono::seconds background_update_delay{30};

// Runs start_sidecar once; a failure is logged as
// "[ferrowatch] Failed to start sidecar: {}" and not retried here (the
// supervisor's automatic restart tries again).
asio::awaitable<void> startup_daemon_task(AppHandle app, std::shared_ptr<Supervisor> supervisor);

// Waits `delay`; then, only when the application has an updater, runs its
// background check on the main thread and logs
// "[ferrowatch] Background update check triggered".
asio::awaitable<void> background_update_check(AppHandle app,
                                              std::chrono::milliseconds delay = background_update_delay);

// The window tracker wired up: snapshots from `source`, "window-changed" to
// the pages through the shell, "windowFocus" to the daemon.
WindowTrackerPorts window_tracker_ports(AppHandle app, std::shared_ptr<Supervisor> supervisor,
                                        std::shared_ptr<FrontmostSource> source);

struct StartupTasks {
  std::shared_ptr<Supervisor> supervisor;
  std::shared_ptr<FrontmostSource> frontmost;  // the tracker's own source
  std::chrono::milliseconds update_delay = background_update_delay;
};

// Spawns the three tasks in order (daemon start, window tracker, update
// check) without waiting for any of them.
void spawn_startup_tasks(const asio::any_io_executor& ex, const AppHandle& app, const StartupTasks& tasks);

// Runs the shell's open_detail once and drops its result.
asio::awaitable<void> reopen_task(AppHandle app);

}  // namespace fw
