#include "commands/control_commands.hpp"

#include <future>
#include <system_error>
#include <thread>

#include "commands/url_opener.hpp"
#include "shell/shell.hpp"
#include "sidecar/supervisor.hpp"
#include "util/log.hpp"
#include "window_tracker/read_active_window.hpp"

namespace fw {
namespace {

const std::string null_json = "null";

// Stands in when the platform gives no frontmost-application source: nobody
// is in front and no idle time is known.
class NoFrontmostSource final : public FrontmostSource {
 public:
  std::optional<FrontmostApplication> frontmost_application() override { return std::nullopt; }
  std::optional<double> seconds_since_last_input() override { return std::nullopt; }
};

Result<std::string> null_or(Result<void> result, std::string_view prefix = {}) {
  if (result) return null_json;
  if (prefix.empty()) return std::move(result).take_error();
  return fail(std::string(prefix) + result.error());
}

}  // namespace

asio::awaitable<Result<std::string>> pause_tracking_command(const CommandContext& ctx) {
  co_return null_or(co_await ctx.supervisor->send_sidecar_request("pause"));
}

asio::awaitable<Result<std::string>> resume_tracking_command(const CommandContext& ctx) {
  co_return null_or(co_await ctx.supervisor->send_sidecar_request("resume"));
}

asio::awaitable<Result<std::string>> quit_app_command(const CommandContext&, AppHandle app) {
  // When the loop can no longer be reached, the shell runs its exit steps
  // at once and ends the process itself.
  app->exit_app(0);
  co_return null_json;
}

asio::awaitable<Result<std::string>> check_for_updates_command(const CommandContext& ctx,
                                                               AppHandle app) {
  start_update_check_thread(std::move(app), ctx.update_check_delay);
  co_return null_json;
}

void update_check_thread(AppHandle app, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  if (!app->has_updater()) return;
  // The updater shows its own dialogs; its outcome is neither read nor logged.
  // Only the task holds the promise: a loop that drops the task unrun
  // breaks it, and the wait below ends.
  auto ran = std::make_shared<std::promise<void>>();
  std::future<void> done = ran->get_future();
  Shell* shell = app.get();
  Result<void> posted = shell->run_on_main_thread([shell, ran = std::move(ran)] {
    shell->check_for_updates_interactive();
    ran->set_value();
  });
  if (!posted) return;
  try {
    done.get();
  } catch (const std::future_error&) {
    // The loop dropped the task without running it (it was shutting down).
  }
}

bool start_update_check_thread(AppHandle app, std::chrono::milliseconds delay) {
  try {
    std::thread(update_check_thread, std::move(app), delay).detach();
    return true;
  } catch (const std::system_error& e) {
    log_line(std::string("[ferrowatch] Failed to start update check: ") + e.what());
    return false;
  }
}

asio::awaitable<Result<std::string>> open_url_command(const CommandContext& ctx, std::string url) {
  // Blocks this worker thread until the opener exits.
  co_return null_or(open_with_system_opener(ctx.url_opener, url), "Failed to open URL: ");
}

Result<void> open_dashboard_url(const CommandContext& ctx) {
  return open_with_system_opener(ctx.url_opener, ctx.dashboard_url);
}

asio::awaitable<Result<std::string>> open_dashboard_command(const CommandContext& ctx) {
  co_return null_or(open_dashboard_url(ctx), "Failed to open dashboard: ");
}

asio::awaitable<Result<std::string>> get_active_window_command(const CommandContext& ctx) {
  NoFrontmostSource none;
  FrontmostSource& source = ctx.frontmost ? *ctx.frontmost : none;
  co_return serialize_active_window(read_active_window(source));
}

}  // namespace fw
