#include "tray/toggle_tracking.hpp"

#include "shell/shell.hpp"
#include "sidecar/supervisor.hpp"

namespace fw {
namespace {

asio::awaitable<bool> read_paused(SharedSidecarState& state) {
  auto locked = co_await state.lock();
  co_return locked->paused;
}

}  // namespace

asio::awaitable<void> toggle_tracking(AppHandle app, std::shared_ptr<Supervisor> supervisor,
                                      std::weak_ptr<TrayMenuHost> tray) {
  const bool paused = co_await read_paused(*supervisor->state());
  // The outcome is not looked at: without a daemon the menu still flips.
  (void)co_await supervisor->send_sidecar_request(paused ? "resume" : "pause");
  if (tray.expired() || !app) co_return;
  auto items = tray_menu_items(paused ? TrackingAction::pause : TrackingAction::resume);
  (void)app->run_on_main_thread([tray = std::move(tray), items = std::move(items)] {
    if (auto host = tray.lock()) (void)host->set_menu(items);
  });
}

}  // namespace fw
