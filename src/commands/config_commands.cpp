#include "commands/config_commands.hpp"

#include "commands/command_arguments.hpp"
#include "runtime/async_mutex.hpp"

namespace fw {
namespace {

// Serialises the writers of daemon-config.json in this process; guards
// nothing else. Waiting for it suspends the task, no thread is blocked.
AsyncMutex& daemon_config_write_lock() {
  static AsyncMutex lock;
  return lock;
}

}  // namespace

asio::awaitable<Result<std::string>> get_config() {
  auto path = daemon_config_path();
  if (!path) co_return std::move(path).take_error();
  auto config = read_daemon_config(*path);
  if (!config) co_return std::move(config).take_error();
  std::string out;
  write_json(out, *config);
  co_return out;
}

Result<DaemonConfig> set_config_argument(const nlohmann::json& config) {
  auto converted = daemon_config_from_value(config);
  if (!converted) {
    return fail(invalid_args_text("config", "set_config", converted.error()));
  }
  return converted;
}

asio::awaitable<Result<std::string>> set_config(nlohmann::json config) {
  auto converted = set_config_argument(config);
  if (!converted) co_return std::move(converted).take_error();
  auto path = daemon_config_path();
  if (!path) co_return std::move(path).take_error();
  auto guard = co_await daemon_config_write_lock().lock();
  if (auto written = write_daemon_config(*path, *converted); !written) {
    co_return std::move(written).take_error();
  }
  co_return std::string("null");
}

}  // namespace fw

namespace fw {

asio::awaitable<Result<std::string>> get_config_command(const CommandContext&) { return get_config(); }

asio::awaitable<Result<std::string>> set_config_command(const CommandContext&, nlohmann::json config) {
  return set_config(std::move(config));
}

}  // namespace fw
