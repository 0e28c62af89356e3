#pragma once
// Commands that act rather than read: pause and resume tracking, quit,
// user-initiated update checks, opening links and the dashboard, and a fresh
// snapshot of the frontmost application. Each answers compact JSON text
// ("null" for most) or its rejection text.

#include <asio/awaitable.hpp>

#include <chrono>
#include <string>

#include "commands/command_context.hpp"
#include "shell/app_handle.hpp"
#include "util/result.hpp"

namespace fw {

// Send "pause" / "resume" to the daemon; the state is not looked at first.
asio::awaitable<Result<std::string>> pause_tracking_command(const CommandContext& ctx);
asio::awaitable<Result<std::string>> resume_tracking_command(const CommandContext& ctx);

// Asks the shell to end the event loop with status 0, then answers null.
asio::awaitable<Result<std::string>> quit_app_command(const CommandContext& ctx, AppHandle app);

// Starts the update check thread and answers null without waiting for it.
asio::awaitable<Result<std::string>> check_for_updates_command(const CommandContext& ctx,
                                                               AppHandle app);

// Body of the user-initiated update check (the command and the tray's
// "Check for Updates..." item): sleeps `delay`, then, when the build has an
// updater, runs its interactive check on the main thread and waits until
// the main thread has run it.
void update_check_thread(AppHandle app, std::chrono::milliseconds delay);

// Runs update_check_thread on a detached plain thread. False when no thread
// could be started (logged).
bool start_update_check_thread(AppHandle app, std::chrono::milliseconds delay);

// Opens `url`, unchanged, in the user's browser; waits for the opener.
// Rejects with "Failed to open URL: {}".
asio::awaitable<Result<std::string>> open_url_command(const CommandContext& ctx, std::string url);

// Opens the web dashboard (also the tray's "Open Dashboard" item, which
// drops the error). Blocks until the opener exits.
Result<void> open_dashboard_url(const CommandContext& ctx);
// Rejects with "Failed to open dashboard: {}".
asio::awaitable<Result<std::string>> open_dashboard_command(const CommandContext& ctx);

// A fresh ActiveWindow, read on the runtime's worker thread.
asio::awaitable<Result<std::string>> get_active_window_command(const CommandContext& ctx);

}  // namespace fw
