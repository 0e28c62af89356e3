#pragma once
// Calls commands the way the shell's bridge does, with a fake Shell, a fresh
// shared state and a recording responder per call. Most tests run the
// io_context to completion on the test's own thread.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/invoke_handler.hpp"
#include "commands/command_context.hpp"
#include "shell/command_call.hpp"
#include "sidecar/sidecar_state.hpp"
#include "sidecar/supervisor.hpp"
#include "support/recording_shell.hpp"

namespace fw::test {

struct Answer {
  bool resolved = false;
  std::string text;  // JSON text when resolved, the rejection otherwise

  bool operator==(const Answer&) const = default;
  friend void PrintTo(const Answer& a, std::ostream* os) {
    *os << (a.resolved ? "resolved " : "rejected ") << a.text;
  }
};
inline Answer resolved(std::string json) { return {true, std::move(json)}; }
inline Answer rejected(std::string text) { return {false, std::move(text)}; }

// Every answer a call received, whoever sent it and however often.
class AnswerLog {
 public:
  void add(Answer a) {
    {
      std::lock_guard lock(m_);
      answers_.push_back(std::move(a));
    }
    cv_.notify_all();
  }
  std::vector<Answer> answers() const {
    std::lock_guard lock(m_);
    return answers_;
  }
  // Blocks until the first answer came (the pool variant of the tests).
  Answer wait() const {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return !answers_.empty(); });
    return answers_.front();
  }

 private:
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  std::vector<Answer> answers_;
};

class RecordingResponder final : public CommandResponder {
 public:
  explicit RecordingResponder(std::shared_ptr<AnswerLog> log) : log_(std::move(log)) {}
  void resolve(std::string json_text) override { log_->add(resolved(std::move(json_text))); }
  void reject(std::string text) override { log_->add(rejected(std::move(text))); }

 private:
  std::shared_ptr<AnswerLog> log_;
};

// A shell whose window and updater operations only record that they ran.
// Tasks for the main thread go into a queue that the test runs or drops.
inline std::shared_ptr<test_support::RecordingShell> queued_shell() {
  return std::make_shared<test_support::RecordingShell>(test_support::RecordingShell::MainThread::queued);
}

class CommandHarness {
 public:
  CommandHarness() { init(io_.get_executor()); }
  // For tests that run the commands on a thread pool of their own.
  explicit CommandHarness(asio::any_io_executor ex) { init(std::move(ex)); }

  void init(asio::any_io_executor ex) {
    ctx = std::make_shared<CommandContext>();
    ctx->executor = ex;
    ctx->state = state;
    ctx->supervisor = Supervisor::create(ex, state);
    ctx->url_opener.program = "/nonexistent/opener";
  }

  // Hands one call to the dispatcher as the bridge does; the answers arrive
  // in the returned log once the executor has run the task.
  std::shared_ptr<AnswerLog> send(std::string name, CommandArguments args = nlohmann::json::object()) {
    auto log = std::make_shared<AnswerLog>();
    CommandCall call{std::move(name), std::move(args), "popup", shell,
                     std::make_unique<RecordingResponder>(log)};
    dispatch_command_call(ctx, std::move(call));
    return log;
  }

  // One call on the test's thread, run to completion; it must be answered
  // exactly once.
  Answer call(std::string name, CommandArguments args = nlohmann::json::object()) {
    auto log = send(std::move(name), std::move(args));
    run();
    auto answers = log->answers();
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? Answer{false, "<no answer>"} : answers.front();
  }
  Answer call_json(std::string name, const char* args_json) {
    return call(std::move(name), nlohmann::json::parse(args_json));
  }

  void run() {
    io_.restart();
    io_.run();
  }

  // Changes the shared state under its lock, as the daemon's reader does.
  void with_state(std::function<void(SidecarState&)> change) {
    asio::co_spawn(
        io_,
        [](std::shared_ptr<SharedSidecarState> s,
           std::function<void(SidecarState&)> fn) -> asio::awaitable<void> {
          auto locked = co_await s->lock();
          fn(*locked);
        }(state, std::move(change)),
        asio::detached);
    run();
  }

  asio::io_context io_;
  std::shared_ptr<SharedSidecarState> state = std::make_shared<SharedSidecarState>();
  std::shared_ptr<test_support::RecordingShell> shell = queued_shell();
  std::shared_ptr<CommandContext> ctx;
};

}  // namespace fw::test
