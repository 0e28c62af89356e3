// Sign-ins waiting on an account backend that accepts and never answers,
// on a runtime of the application's four threads: more of them than there
// are threads, while the rest of the commands go on being answered, the
// checks end by their time-outs, and quitting or stopping does not wait.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend_stand_in.hpp"
#include "commands/account_command_bodies.hpp"
#include "commands/auth_state.hpp"
#include "commands/command_harness.hpp"
#include "runtime/runtime.hpp"
#include "support/log_capture.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::Answer;
using test::AnswerLog;
using test::rejected;
using test::resolved;
using test_support::BackendStandIn;
using test_support::eventually;
using test_support::ScopedEnv;
using test_support::TempDir;

// More calls of each sign-in command than the runtime has threads.
constexpr int calls_of_each = 6;
// How long a test waits for what must happen before it reports a failure;
// ample for a loaded machine, never waited out when all is well.
constexpr auto give_up_after = 60s;

bool answered(const std::shared_ptr<AnswerLog>& log) {
  return eventually([&] { return !log->answers().empty(); }, give_up_after);
}

class PendingSignIns : public ::testing::Test {
 protected:
  PendingSignIns() {
    const AuthState state{"fwt_stored", "u1", "stored@x", "2025-05-01T08:09:10+00:00"};
    home_.write(".config/ferrowatch/cli.json", json({{"auth_state", auth_state_to_string(state)}}).dump());
  }

  // Installs the sign-in bodies talking to the silent stand-in.
  void use_backend(AccountBackendSettings settings) {
    harness_.ctx->bodies = account_command_bodies(std::move(settings));
  }

  std::vector<std::shared_ptr<AnswerLog>> send_logins() {
    std::vector<std::shared_ptr<AnswerLog>> logs;
    for (int i = 0; i < calls_of_each; ++i) {
      logs.push_back(harness_.send("login", json{{"apiKey", "fwt_" + std::to_string(i)}}));
    }
    return logs;
  }
  std::vector<std::shared_ptr<AnswerLog>> send_validations() {
    std::vector<std::shared_ptr<AnswerLog>> logs;
    for (int i = 0; i < calls_of_each; ++i) logs.push_back(harness_.send("validate_auth"));
    return logs;
  }
  bool backend_holds(std::size_t requests) {
    return eventually([&] { return backend_.received_count() >= requests; }, give_up_after);
  }

  TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path().string()};
  test_support::NoProxyEnv no_proxy_;
  test_support::LogCapture log_;
  BackendStandIn backend_{json::array({json{{"silent", true}}})};
  std::optional<Runtime> runtime_{std::in_place, 4};  // as many threads as the application's
  test::CommandHarness harness_{runtime_->executor()};
};

TEST_F(PendingSignIns, EveryOtherCommandIsAnsweredWhileTheyWait) {
  auto settings = backend_.settings();
  settings.validate_timeout = std::chrono::hours(1);  // pending until the runtime stops
  use_backend(settings);
  const auto logins = send_logins();
  const auto validations = send_validations();
  // Every call's request is out at the same time.
  ASSERT_TRUE(backend_holds(2 * calls_of_each)) << backend_.received_count() << " requests arrived";
  std::multiset<std::string> bodies;
  for (const auto& request : backend_.received()) bodies.insert(request.body);
  for (int i = 0; i < calls_of_each; ++i) {
    EXPECT_EQ(bodies.count(R"({"key":"fwt_)" + std::to_string(i) + R"("})"), 1u) << i;
  }
  EXPECT_EQ(bodies.count(R"({"key":"fwt_stored"})"), static_cast<std::size_t>(calls_of_each));

  struct Case {
    const char* command;
    std::optional<Answer> expected;  // none: any answer
  };
  const std::vector<Case> cases = {
      {"get_status", std::nullopt},
      {"get_today_stats", std::nullopt},
      {"get_day_activity", std::nullopt},
      {"get_active_stream_summaries", std::nullopt},
      {"get_sessions_with_blocks", std::nullopt},
      {"get_active_window", std::nullopt},
      {"check_integrations", std::nullopt},
      {"check_auth", resolved(R"({"authenticated":true,"email":"stored@x"})")},
      {"get_config", rejected("Failed to read config: No such file or directory")},
      {"pause_tracking", rejected("Sidecar stdin not available")},
      {"resume_tracking", rejected("Sidecar stdin not available")},
      {"login", rejected("Invalid API key format. Must start with \"fwt_\"")},
  };
  std::vector<std::shared_ptr<AnswerLog>> others;
  for (const Case& c : cases) {
    others.push_back(std::string(c.command) == "login" ? harness_.send("login", json{{"apiKey", "key"}})
                                                       : harness_.send(c.command));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].command);
    ASSERT_TRUE(answered(others[i]));
    const auto answers = others[i]->answers();
    EXPECT_EQ(answers.size(), 1u);
    if (cases[i].expected) {
      EXPECT_EQ(answers.front(), *cases[i].expected);
    }
  }
  // The sign-ins were still waiting all along.
  for (const auto& log : logins) EXPECT_TRUE(log->answers().empty());
  for (const auto& log : validations) EXPECT_TRUE(log->answers().empty());
}

TEST_F(PendingSignIns, EachValidateAuthEndsByItsTimeOuts) {
  std::mutex waits_mutex;
  std::map<long, int> waits;  // retry wait in ms -> how many times
  auto settings = backend_.settings();
  settings.validate_timeout = 2000ms;  // ample for a loaded machine to connect
  settings.retry_wait = [&](std::chrono::milliseconds wait) -> asio::awaitable<void> {
    std::lock_guard lock(waits_mutex);
    ++waits[static_cast<long>(wait.count())];
    co_return;
  };
  use_backend(settings);
  const auto validations = send_validations();
  for (const auto& log : validations) {
    ASSERT_TRUE(answered(log));
    EXPECT_EQ(log->answers(), std::vector<Answer>{resolved(R"({"valid":true,"email":"stored@x"})")});
  }
  EXPECT_EQ(backend_.received_count(), 3u * calls_of_each);
  EXPECT_EQ(waits, (std::map<long, int>{{1000, calls_of_each}, {2000, calls_of_each}}));

  // Each attempt of each call ended by the time-out, and each call gave up
  // after its third.
  std::map<std::string, int> attempts;
  for (const auto& line : log_.matching("[ferrowatch] validate_auth attempt ")) {
    const std::string prefix = line.substr(0, line.find(": ") + 2);
    EXPECT_TRUE(line.substr(prefix.size()).starts_with("Operation timed out after ")) << line;
    ++attempts[prefix];
  }
  const std::map<std::string, int> expected_attempts = {
      {"[ferrowatch] validate_auth attempt 1: ", calls_of_each},
      {"[ferrowatch] validate_auth attempt 2: ", calls_of_each},
      {"[ferrowatch] validate_auth attempt 3: ", calls_of_each},
  };
  EXPECT_EQ(attempts, expected_attempts);
  const auto kept = log_.matching("[ferrowatch] validate_auth: all retries failed (");
  EXPECT_EQ(kept.size(), static_cast<std::size_t>(calls_of_each));
  for (const auto& line : kept) {
    EXPECT_TRUE(line.starts_with(
        "[ferrowatch] validate_auth: all retries failed (Network error: Operation timed out after "))
        << line;
    EXPECT_TRUE(line.ends_with("), keeping user logged in")) << line;
  }
  // Every connection the checks opened was closed by the client.
  EXPECT_TRUE(eventually([&] { return backend_.hung_up_count() == 3u * calls_of_each; }, give_up_after))
      << backend_.hung_up_count();
}

TEST_F(PendingSignIns, QuitAndStopDoNotWaitForThem) {
  // login has no time-out of its own; validate_auth's is out of reach.
  auto settings = backend_.settings();
  settings.validate_timeout = std::chrono::hours(1);
  use_backend(settings);
  const auto logins = send_logins();
  const auto validations = send_validations();
  ASSERT_TRUE(backend_holds(2 * calls_of_each));

  const auto quit = harness_.send("quit_app");
  ASSERT_TRUE(answered(quit));
  EXPECT_EQ(quit->answers(), std::vector<Answer>{resolved("null")});
  EXPECT_EQ(harness_.shell->exits(), std::vector<int>{0});

  // Stopping the runtime drops the waiting tasks; their transfers end with
  // them and every connection is closed.
  runtime_->shutdown();
  runtime_.reset();
  EXPECT_TRUE(eventually([&] { return backend_.hung_up_count() == 2u * calls_of_each; }, give_up_after))
      << backend_.hung_up_count();
  for (const auto& log : logins) EXPECT_TRUE(log->answers().empty());
  for (const auto& log : validations) EXPECT_TRUE(log->answers().empty());
}

}  // namespace
}  // namespace fw
