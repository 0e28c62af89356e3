#pragma once
// Fills the CommandContext::bodies slots with the sign-in, settings-file and
// integration commands, so that `main` need not bind them one by one.

#include "commands/account_backend.hpp"
#include "commands/command_context.hpp"

namespace fw {

// login and validate_auth talk to `backend` (normally
// built_in_account_backend()).
AccountCommandBodies account_command_bodies(AccountBackendSettings backend);

}  // namespace fw
