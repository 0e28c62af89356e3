#include "commands/account_command_bodies.hpp"

#include "commands/auth_commands.hpp"
#include "commands/config_commands.hpp"
#include "commands/integrations_command.hpp"

namespace fw {

AccountCommandBodies account_command_bodies(AccountBackendSettings backend) {
  AccountCommandBodies bodies;
  bodies.check_auth = &check_auth_command;
  bodies.logout = &logout_command;
  // The lambdas are no coroutines: they hand a copy of the settings to the
  // command's own frame and return at once, so nothing outlives them.
  bodies.login = [backend](const CommandContext& ctx, AppHandle app, std::string api_key) {
    return login_command(ctx, std::move(app), std::move(api_key), backend);
  };
  bodies.validate_auth = [backend](const CommandContext& ctx) {
    return validate_auth_command(ctx, backend);
  };
  bodies.get_config = &get_config_command;
  bodies.set_config = &set_config_command;
  bodies.check_integrations = &check_integrations_command;
  return bodies;
}

}  // namespace fw
