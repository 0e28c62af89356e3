#pragma once
// The sign-in commands: check_auth and logout (the credential file), login
// and validate_auth (the account backend). Each answers compact JSON text
// ("null" for logout) or its rejection text. The sign-in state is the
// credential file alone (commands/cli_json.hpp); nothing is kept in memory
// between calls.
//
// The `*_command` forms are what `main` puts into CommandContext::bodies:
// login and logout restart the daemon through ctx.supervisor with the
// application handle of the call; login and validate_auth take the backend's
// settings as a trailing parameter, which `main` binds when it fills the
// slot (built_in_account_backend()). The plain forms take their
// dependencies one by one.

#include <asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <tuple>

#include "commands/account_backend.hpp"
#include "commands/command_context.hpp"
#include "shell/app_handle.hpp"
#include "util/json_record.hpp"
#include "util/result.hpp"

namespace fw {

class Supervisor;

struct CheckAuthResponse {
  bool authenticated = false;
  std::optional<std::string> email;
};

struct LoginResponse {
  bool ok = true;
  std::string email;
};

struct ValidateAuthResponse {
  bool valid = false;
  std::optional<std::string> email;
};

template <>
struct JsonRecord<CheckAuthResponse> {
  static constexpr std::string_view name = "CheckAuthResponse";
  static constexpr std::tuple fields{json_field<&CheckAuthResponse::authenticated>("authenticated"),
                                     json_field<&CheckAuthResponse::email>("email")};
};
template <>
struct JsonRecord<LoginResponse> {
  static constexpr std::string_view name = "LoginResponse";
  static constexpr std::tuple fields{json_field<&LoginResponse::ok>("ok"),
                                     json_field<&LoginResponse::email>("email")};
};
template <>
struct JsonRecord<ValidateAuthResponse> {
  static constexpr std::string_view name = "ValidateAuthResponse";
  static constexpr std::tuple fields{json_field<&ValidateAuthResponse::valid>("valid"),
                                     json_field<&ValidateAuthResponse::email>("email")};
};

// Is a usable sign-in stored, and with which e-mail address. Rejects with
// "No home directory", "Failed to read cli.json: {}", "Failed to parse
// cli.json: {}".
asio::awaitable<Result<std::string>> check_auth();

// Deletes the credential file, logs it, restarts the daemon and answers
// only after the restart has finished (a failed restart is logged). Rejects
// with "No home directory", "Failed to delete cli.json: {}".
asio::awaitable<Result<std::string>> logout(Supervisor& supervisor, AppHandle app);

// Checks `api_key` with the backend, stores the sign-in, restarts the
// daemon and answers with the account's e-mail address after the restart.
asio::awaitable<Result<std::string>> login(AccountBackendSettings backend, Supervisor& supervisor,
                                           AppHandle app, std::string api_key);

// Asks the backend whether the stored key is still accepted: up to three
// attempts, each limited by `backend.validate_timeout`, with waits of
// `validate_auth_retry_wait` before the second and third. When every
// attempt failed the user stays signed in.
asio::awaitable<Result<std::string>> validate_auth(AccountBackendSettings backend);

// The wait before attempt `attempt` (2 or 3): 500 ms × 2^(attempt−1).
std::chrono::milliseconds validate_auth_retry_wait(int attempt);

asio::awaitable<Result<std::string>> check_auth_command(const CommandContext& ctx);
asio::awaitable<Result<std::string>> logout_command(const CommandContext& ctx, AppHandle app);
asio::awaitable<Result<std::string>> login_command(const CommandContext& ctx, AppHandle app,
                                                   std::string api_key, AccountBackendSettings backend);
asio::awaitable<Result<std::string>> validate_auth_command(const CommandContext& ctx,
                                                           AccountBackendSettings backend);

}  // namespace fw
