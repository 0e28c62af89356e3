#pragma once
// The tray's pause / resume: reads whether the daemon reported itself
// paused, asks it for the opposite, and whatever came of the request offers
// the opposite action as the menu's first item. Nothing local changes: the
// state follows only the daemon's next report.

#include <asio/awaitable.hpp>

#include <memory>

#include "shell/app_handle.hpp"
#include "tray/tray_menu.hpp"

namespace fw {

class Supervisor;

// Runs on the asynchronous runtime; the menu is rebuilt on the main thread
// through `app`. An expired `tray` (no tray) ends the task quietly.
asio::awaitable<void> toggle_tracking(AppHandle app, std::shared_ptr<Supervisor> supervisor,
                                      std::weak_ptr<TrayMenuHost> tray);

}  // namespace fw
