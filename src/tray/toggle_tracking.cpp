#include "tray/toggle_tracking.hpp"

#include "commands/status_snapshots.hpp"
#include "shell/shell.hpp"
#include "sidecar/supervisor.hpp"

namespace fw {

asio::awaitable<void> toggle_tracking(AppHandle app, std::shared_ptr<Supervisor> supervisor,
                                      std::weak_ptr<TrayMenuHost> tray) {
  // The lock is held only while the status is copied.
  const bool paused = (co_await status_snapshot(*supervisor->state())).paused;
  // The outcome is not looked at: without a daemon the menu still flips.
  (void)co_await supervisor->send_sidecar_request(paused ? "resume" : "pause");
  if (tray.expired() || !app) co_return;
  auto items = tray_menu_items(paused ? TrackingAction::pause : TrackingAction::resume);
  (void)app->run_on_main_thread([tray = std::move(tray), items = std::move(items)] {
    if (auto host = tray.lock()) (void)host->set_menu(items);
  });
}

}  // namespace fw
