/*
 * Both commands ask the shell, through the call's application handle, to open a window; the
 * context goes unused.
 */
#include "commands/window_commands.hpp"

#include "shell/shell.hpp"

namespace fw {

asio::awaitable<Result<std::string>> open_settings_command(const CommandContext&, AppHandle app) {
  Result<void> opened = app->open_settings();
  if (!opened) co_return std::move(opened).take_error();
  // Success answers the JSON literal null, as text.
  co_return std::string("null");
}

asio::awaitable<Result<std::string>> open_detail_command(const CommandContext&, AppHandle app) {
  Result<void> opened = app->open_detail();
  if (!opened) co_return std::move(opened).take_error();
  co_return std::string("null");
}

}  // namespace fw
