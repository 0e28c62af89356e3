#include "commands/auth_commands.hpp"

#include <unistd.h>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <cerrno>

#include "commands/auth_state.hpp"
#include "commands/body_text.hpp"
#include "commands/cli_json.hpp"
#include "commands/http_status.hpp"
#include "commands/verify_api_key_response.hpp"
#include "files/text_file.hpp"
#include "sidecar/supervisor.hpp"
#include "util/log.hpp"
#include "util/system_error.hpp"
#include "util/time_format.hpp"

namespace fw {
namespace {

template <class R>
std::string to_json(const R& record) {
  std::string out;
  write_json(out, record);
  return out;
}

// The key must never reach a log line or an error text, not even when the
// backend quotes it back in a reply.
std::string without_key(std::string text, std::string_view api_key) {
  if (api_key.empty()) return text;
  constexpr std::string_view mask = "[redacted]";
  for (std::size_t at = text.find(api_key); at != std::string::npos;
       at = text.find(api_key, at + mask.size())) {
    text.replace(at, api_key.size(), mask);
  }
  return text;
}

bool is_2xx(long status) { return status >= 200 && status <= 299; }

asio::awaitable<void> timer_wait(std::chrono::milliseconds wait) {
  asio::steady_timer timer(co_await asio::this_coro::executor, wait);
  co_await timer.async_wait(asio::use_awaitable);
}

// Step 4 of login onwards: the reply of a key check that got a status.
Result<VerifyApiKeyResponse> accepted_account(const KeyCheckReply& reply) {
  if (!is_2xx(reply.status)) {
    const std::string body =
        reply.body_error ? std::string() : decode_body_text(reply.body, reply.content_type);
    return fail("API key validation failed (" + http_status_text(reply.status) + "): " + body);
  }
  if (reply.body_error) return fail("Invalid response: " + *reply.body_error);
  auto response = verify_api_key_response_from_body(reply.body);
  if (!response) return fail("Invalid response: " + response.error());
  if (!response->ok) return fail(response->error.value_or("Invalid API key"));
  if (!response->user_id) return fail("Missing user_id in response");
  return response;
}

}  // namespace

std::chrono::milliseconds validate_auth_retry_wait(int attempt) {
  return std::chrono::milliseconds(500) * (1 << (attempt - 1));
}

asio::awaitable<Result<std::string>> check_auth() {
  auto path = cli_json_path();
  if (!path) co_return std::move(path).take_error();
  auto stored = read_stored_auth_state(*path);
  if (!stored) co_return std::move(stored).take_error();
  if (!*stored) co_return to_json(CheckAuthResponse{false, std::nullopt});
  co_return to_json(CheckAuthResponse{true, (*stored)->email});
}

asio::awaitable<Result<std::string>> logout(Supervisor& supervisor, AppHandle app) {
  auto path = cli_json_path();
  if (!path) co_return std::move(path).take_error();
  // A save killed before its rename leaves a copy holding a key beside the
  // file. A copy of this process's own is a sign-in's save under way: the
  // start-up clean-up already took any of an earlier process with our pid.
  remove_leftover_temporary_files(*path, ::getpid());
  if (path_exists(*path) && ::unlink(path->c_str()) != 0) {
    co_return fail(system_error_text("Failed to delete cli.json", errno));
  }
  log_line("[ferrowatch] Logged out — deleted cli.json");
  auto restarted = co_await supervisor.restart_sidecar(app);
  if (!restarted) log_line("[ferrowatch] Failed to restart sidecar after logout: " + restarted.error());
  co_return std::string("null");
}

asio::awaitable<Result<std::string>> login(AccountBackendSettings backend, Supervisor& supervisor,
                                           AppHandle app, std::string api_key) {
  if (!api_key.starts_with("fwt_")) co_return fail("Invalid API key format. Must start with \"fwt_\"");
  auto client = AccountBackendClient::create(backend, std::nullopt, co_await asio::this_coro::executor);
  if (!client) co_return fail("Failed to create HTTP client: " + client.error());
  auto reply = co_await client->check_key(api_key);
  if (!reply) co_return fail(without_key("Network error: " + reply.error(), api_key));
  auto account = accepted_account(*reply);
  if (!account) co_return fail(without_key(account.error(), api_key));

  const std::string email = account->email.value_or("");
  const AuthState state{api_key, *account->user_id, email,
                        format_rfc3339_utc(std::chrono::system_clock::now())};
  if (auto stored = store_auth_state(auth_state_to_string(state)); !stored) {
    co_return std::move(stored).take_error();
  }
  auto restarted = co_await supervisor.restart_sidecar(app);
  if (!restarted) log_line("[ferrowatch] Failed to restart sidecar after login: " + restarted.error());
  co_return to_json(LoginResponse{true, email});
}

asio::awaitable<Result<std::string>> validate_auth(AccountBackendSettings backend) {
  auto path = cli_json_path();
  if (!path) co_return std::move(path).take_error();
  auto stored = read_stored_auth_state(*path);
  if (!stored) co_return std::move(stored).take_error();
  if (!*stored) co_return to_json(ValidateAuthResponse{false, std::nullopt});
  const AuthState& state = **stored;

  auto client =
      AccountBackendClient::create(backend, backend.validate_timeout, co_await asio::this_coro::executor);
  if (!client) co_return fail("Failed to create HTTP client: " + client.error());
  std::string last_error;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (attempt > 1) {
      const auto wait = validate_auth_retry_wait(attempt);
      if (backend.retry_wait) {
        co_await backend.retry_wait(wait);
      } else {
        co_await timer_wait(wait);
      }
    }
    const std::string number = std::to_string(attempt);
    auto reply = co_await client->check_key(state.api_key);
    if (!reply) {
      last_error = "Network error: " + reply.error();
      log_line(without_key("[ferrowatch] validate_auth attempt " + number + ": " + reply.error(),
                           state.api_key));
      continue;
    }
    if (reply->status >= 500 && reply->status <= 599) {
      last_error = "Server error: " + http_status_text(reply->status);
      log_line("[ferrowatch] validate_auth attempt " + number + ": server error " +
               http_status_text(reply->status));
      continue;
    }
    if (!is_2xx(reply->status)) co_return to_json(ValidateAuthResponse{false, state.email});
    if (reply->body_error) {
      last_error = "Invalid response: " + *reply->body_error;
      continue;
    }
    auto response = verify_api_key_response_from_body(reply->body);
    if (!response) {
      last_error = "Invalid response: " + response.error();
      continue;
    }
    co_return to_json(ValidateAuthResponse{response->ok, response->email.value_or(state.email)});
  }
  log_line(without_key("[ferrowatch] validate_auth: all retries failed (" + last_error +
                           "), keeping user logged in",
                       state.api_key));
  co_return to_json(ValidateAuthResponse{true, state.email});
}

}  // namespace fw

namespace fw {

asio::awaitable<Result<std::string>> check_auth_command(const CommandContext&) {
  return check_auth();
}

asio::awaitable<Result<std::string>> logout_command(const CommandContext& ctx, AppHandle app) {
  return logout(*ctx.supervisor, std::move(app));
}

asio::awaitable<Result<std::string>> login_command(const CommandContext& ctx, AppHandle app,
                                                   std::string api_key, AccountBackendSettings backend) {
  return login(std::move(backend), *ctx.supervisor, std::move(app), std::move(api_key));
}

asio::awaitable<Result<std::string>> validate_auth_command(const CommandContext&,
                                                           AccountBackendSettings backend) {
  return validate_auth(std::move(backend));
}

}  // namespace fw
