#pragma once
// The key check against the account backend: one HTTPS POST to
// {origin}/functions/v1/verify-api-key with the headers `Content-Type` and
// `apikey` (the anonymous access token) and the body {"key":...}. libcurl
// does the transfer through the runtime (runtime/curl_multi.hpp): a pending
// request suspends its coroutine and holds no thread.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw {

struct AccountBackendSettings {
  std::string origin;    // https scheme and host, no path, no trailing slash
  std::string anon_key;  // the backend's anonymous access token
  std::string ca_bundle; // PEM file of trusted roots; empty: the system's store
  // Per-request time-out of validate_auth.
  std::chrono::milliseconds validate_timeout{10000};
  // How validate_auth waits before a retry; empty: a timer of the runtime.
  // Tests hand in one that records the waits.
  std::function<asio::awaitable<void>(std::chrono::milliseconds)> retry_wait;
};

// The values fixed when the application was built (CMake cache variables
// FERROWATCH_BACKEND_ORIGIN, FERROWATCH_BACKEND_ANON_KEY, FERROWATCH_CA_BUNDLE).
AccountBackendSettings built_in_account_backend();

// What came back once a status was obtained.
struct KeyCheckReply {
  long status = 0;
  std::string content_type;
  std::string body;
  // Set when the body could not be received whole (the transfer failed
  // after the status arrived, a time-out included): the client's text.
  std::optional<std::string> body_error;
};

// {"key":"..."}: compact, the key as a JSON string.
std::string key_check_body(std::string_view api_key);

class AccountBackendClient {
 public:
  // `timeout` bounds each whole request (status and body); none: no limit.
  // The transfers run on `executor`. Fails with the client library's text
  // when a client cannot be made.
  static Result<AccountBackendClient> create(const AccountBackendSettings& settings,
                                             std::optional<std::chrono::milliseconds> timeout,
                                             const asio::any_io_executor& executor);

  AccountBackendClient(AccountBackendClient&&) noexcept;
  AccountBackendClient& operator=(AccountBackendClient&&) noexcept;
  ~AccountBackendClient();

  // Sends the key check and completes when it ends. Fails with the
  // client's error text when no reply status was obtained (connection, name
  // look-up, TLS, time-out before the status). Later requests reuse the
  // connection. One request at a time per client.
  asio::awaitable<Result<KeyCheckReply>> check_key(std::string_view api_key);

 private:
  struct Impl;
  explicit AccountBackendClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw
