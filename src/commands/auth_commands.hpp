#pragma once
// The sign-in commands: check_auth and logout (the credential file), login
// and validate_auth (the account backend). `main` puts them into
// CommandContext::bodies. Each answers compact JSON text or its rejection
// text; login and logout restart the daemon through ctx.supervisor with the
// application handle of the call.
//
// A body that needs settings of its own (the backend's address, a test's
// certificate) takes them as further trailing parameters; `main` binds them
// when it fills the slot.

#include <asio/awaitable.hpp>

#include <string>

#include "commands/command_context.hpp"
#include "shell/app_handle.hpp"
#include "util/result.hpp"

namespace fw {

asio::awaitable<Result<std::string>> check_auth_command(const CommandContext& ctx);
asio::awaitable<Result<std::string>> logout_command(const CommandContext& ctx, AppHandle app);
asio::awaitable<Result<std::string>> login_command(const CommandContext& ctx, AppHandle app,
                                                   std::string api_key);
asio::awaitable<Result<std::string>> validate_auth_command(const CommandContext& ctx);

}  // namespace fw
