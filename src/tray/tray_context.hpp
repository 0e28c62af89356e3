#pragma once
// What the tray's handlers reach: handed in by the set-up hook when it
// builds the tray, kept by the tray for the life of the process.

#include <asio/any_io_executor.hpp>

#include <functional>
#include <memory>

#include "shell/app_handle.hpp"
#include "tray/popup_window_ops.hpp"
#include "util/result.hpp"

namespace fw {

class Supervisor;
struct CommandContext;

struct TrayContext {
  AppHandle app;
  // The asynchronous runtime, where "Pause Tracking" runs its task.
  asio::any_io_executor executor;
  std::shared_ptr<Supervisor> supervisor;
  // The popup window; the tray's left click shows, hides or re-creates it.
  std::shared_ptr<PopupWindowOps> popup;
  // Opens the web dashboard and blocks until the URL opener has exited.
  std::function<Result<void>()> open_dashboard_url;
  // Starts a detached thread that, after 100 ms, asks for a user-initiated
  // update check on the main thread.
  std::function<void(AppHandle)> start_update_check;
};

// The tray's context from the commands' one: the same runtime and
// supervisor, the dashboard through the same URL opener, and the same
// update-check thread as the "check_for_updates" command.
TrayContext make_tray_context(AppHandle app, std::shared_ptr<const CommandContext> commands,
                              std::shared_ptr<PopupWindowOps> popup);

}  // namespace fw
