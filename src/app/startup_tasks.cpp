#include "app/startup_tasks.hpp"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <future>
#include <utility>

#include "runtime/runtime.hpp"
#include "shell/shell.hpp"
#include "sidecar/supervisor.hpp"
#include "util/log.hpp"
#include "window_tracker/read_active_window.hpp"

namespace fw {
namespace {

asio::awaitable<Result<void>> send_window_focus(std::shared_ptr<Supervisor> supervisor,
                                                nlohmann::json params) {
  co_return co_await supervisor->send_sidecar_notification("windowFocus", params);
}

}  // namespace

asio::awaitable<void> startup_daemon_task(AppHandle app, std::shared_ptr<Supervisor> supervisor) {
  Result<void> started = co_await supervisor->start_sidecar(app);
  if (!started.ok()) log_line("[ferrowatch] Failed to start sidecar: " + started.error());
}

asio::awaitable<void> background_update_check(AppHandle app, std::chrono::milliseconds delay) {
  asio::steady_timer timer(co_await asio::this_coro::executor, delay);
  co_await timer.async_wait(asio::use_awaitable);
  if (!app->has_updater()) co_return;
  // The check itself runs on the main thread; this worker waits for it.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> checked = done->get_future();
  Result<void> posted = app->run_on_main_thread([app, done] {
    app->check_for_updates_background();
    done->set_value();
  });
  if (!posted.ok()) co_return;
  checked.wait();
  log_line("[ferrowatch] Background update check triggered");
}

WindowTrackerPorts window_tracker_ports(AppHandle app, std::shared_ptr<Supervisor> supervisor,
                                        std::shared_ptr<FrontmostSource> source) {
  WindowTrackerPorts ports;
  ports.snapshot = [source] { return read_active_window(*source); };
  ports.emit = [app](std::string_view event, std::string payload) {
    app->emit_event(event, std::move(payload));
  };
  ports.send_window_focus = [supervisor](nlohmann::json params) {
    return send_window_focus(supervisor, std::move(params));
  };
  return ports;
}

void spawn_startup_tasks(const asio::any_io_executor& ex, const AppHandle& app, const StartupTasks& tasks) {
  spawn_task(ex, startup_daemon_task(app, tasks.supervisor), "startup daemon");
  spawn_task(ex, window_tracker_loop(window_tracker_ports(app, tasks.supervisor, tasks.frontmost)),
             "window tracker");
  spawn_task(ex, background_update_check(app, tasks.update_delay), "background update check");
}

asio::awaitable<void> reopen_task(AppHandle app) {
  (void)app->open_detail();
  co_return;
}

}  // namespace fw
