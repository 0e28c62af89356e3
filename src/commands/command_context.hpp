#pragma once
// What the command bodies need from the running application. `main` builds
// one context and hands it to `invoke_handler`; every command task keeps it
// alive through its own shared handle, so it outlives the calls that use it.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "commands/url_opener.hpp"
#include "shell/app_handle.hpp"
#include "util/result.hpp"

namespace fw {

class Supervisor;
class SharedSidecarState;
class FrontmostSource;
struct CommandContext;

// A command body produces its answer: compact JSON text ("null" for a
// command without a result) or the rejection text, unchanged.
using CommandBody = std::function<asio::awaitable<Result<std::string>>(const CommandContext&)>;
using AppCommandBody =
    std::function<asio::awaitable<Result<std::string>>(const CommandContext&, AppHandle app)>;
using LoginCommandBody = std::function<asio::awaitable<Result<std::string>>(
    const CommandContext&, AppHandle app, std::string api_key)>;
// `config` is the argument's value as the page sent it; the body converts
// it first (see commands/config_commands.hpp).
using SetConfigCommandBody = std::function<asio::awaitable<Result<std::string>>(
    const CommandContext&, nlohmann::json config)>;

// The sign-in, settings-file and integration commands. Their bodies live in
// commands/auth_commands.hpp, config_commands.hpp and
// integrations_command.hpp; `main` fills these slots with them. A call of a
// command whose slot is empty is rejected with
// "Command {} is not available in this build".
struct AccountCommandBodies {
  CommandBody check_auth;
  AppCommandBody logout;
  LoginCommandBody login;
  CommandBody validate_auth;
  CommandBody get_config;
  SetConfigCommandBody set_config;
  CommandBody check_integrations;
};

// The web dashboard's https origin, fixed when the application is built.
const std::string& built_in_dashboard_url();

struct CommandContext {
  asio::any_io_executor executor;  // the runtime the command tasks run on
  std::shared_ptr<Supervisor> supervisor;
  std::shared_ptr<SharedSidecarState> state;
  // None when the platform cannot tell who is in front: get_active_window
  // then answers as for no frontmost application.
  std::shared_ptr<FrontmostSource> frontmost;
  UrlOpenerSettings url_opener;
  std::string dashboard_url = built_in_dashboard_url();
  // How long a user-initiated update check waits before it asks the updater.
  std::chrono::milliseconds update_check_delay{100};
  AccountCommandBodies bodies;
};

}  // namespace fw
