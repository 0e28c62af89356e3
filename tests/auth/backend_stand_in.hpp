#pragma once
// Runs tests/data/backend_stand_in.py on 127.0.0.1 with a certificate made
// for this test process, and reads back what it received.

#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/account_backend.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fw::test_support {

struct ReceivedRequest {
  std::string request_line;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;
};

class BackendStandIn {
 public:
  // `replies`: the JSON array the script documents. Starting the stand-in
  // takes a while (the interpreter), so a test keeps one and changes its
  // replies between cases.
  explicit BackendStandIn(const nlohmann::json& replies);
  ~BackendStandIn();
  BackendStandIn(const BackendStandIn&) = delete;
  BackendStandIn& operator=(const BackendStandIn&) = delete;

  // Settings pointing at this stand-in and trusting only its certificate.
  AccountBackendSettings settings() const;
  std::vector<ReceivedRequest> received() const;
  // How many requests have arrived; safe to call while more are coming.
  std::size_t received_count() const;
  // How many connections left waiting for a "silent" reply the client has
  // closed.
  std::size_t hung_up_count() const;
  // New replies, used from the next request on; forgets what was received.
  void reset(const nlohmann::json& replies);

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  int generation_ = 0;
};

// The stand-in is on loopback: no proxy from the environment may come
// between while this object lives.
struct NoProxyEnv {
  ScopedEnv https{"https_proxy", std::nullopt};
  ScopedEnv https_upper{"HTTPS_PROXY", std::nullopt};
  ScopedEnv all{"ALL_PROXY", std::nullopt};
  ScopedEnv all_lower{"all_proxy", std::nullopt};
};

// An origin on 127.0.0.1 where nothing listens.
std::string refused_origin();

// The PEM certificate of the stand-ins of this process.
const std::string& stand_in_certificate();

}  // namespace fw::test_support
