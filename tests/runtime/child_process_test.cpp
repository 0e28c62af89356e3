#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/child_process.hpp"
#include "runtime/line_reader.hpp"
#include "support/processes.hpp"

namespace fw {
namespace {

using namespace std::chrono_literals;

// "Z" when /proc says the process is a zombie, "" when it is gone.
std::string process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  auto close = text.rfind(')');
  return close == std::string::npos ? "" : text.substr(close + 2, 1);
}

template <class T>
T run_coroutine(asio::io_context& io, asio::awaitable<T> aw) {
  auto fut = asio::co_spawn(io, std::move(aw), asio::use_future);
  io.restart();
  io.run();
  return fut.get();
}

TEST(SpawnPipedChild, TalksOverAllThreePipesAndLeavesNoZombie) {
  asio::io_context io;
  auto child = spawn_piped_child(io.get_executor(), "/bin/sh",
                                 {"-c", "read x; echo \"out:$x\"; echo err >&2"});
  ASSERT_TRUE(child.ok()) << child.error();
  const pid_t pid = child->pid;
  auto lines = run_coroutine(io, [&]() -> asio::awaitable<std::pair<std::string, std::string>> {
    co_await asio::async_write(child->stdin_pipe, asio::buffer(std::string("hello\n")),
                               asio::use_awaitable);
    LineReader out(std::move(child->stdout_pipe)), err(std::move(child->stderr_pipe));
    std::string a, b;
    (void)co_await out.read_line(a);
    (void)co_await err.read_line(b);
    co_return std::pair{a, b};
  }());
  EXPECT_EQ(lines.first, "out:hello\n");
  EXPECT_EQ(lines.second, "err\n");
  for (int i = 0; i < 200 && !process_state(pid).empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(process_state(pid), "") << "the child was not reaped";
}

TEST(SpawnPipedChild, DroppingTheHandleDoesNotKillTheChild) {
  asio::io_context io;
  pid_t pid;
  {
    auto child = spawn_piped_child(io.get_executor(), "/bin/sh",
                                   {"-c", "trap '' HUP PIPE; exec sleep 30"});
    ASSERT_TRUE(child.ok());
    pid = child->pid;
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(::kill(pid, 0), 0);
  EXPECT_NE(process_state(pid), "Z");
  ::kill(pid, SIGKILL);
}

TEST(SpawnPipedChild, MissingProgramIsTheSystemsError) {
  asio::io_context io;
  auto child = spawn_piped_child(io.get_executor(), "/nonexistent/ferrowatch-sidecar", {});
  ASSERT_FALSE(child.ok());
  EXPECT_NE(child.error().find("No such file or directory"), std::string::npos) << child.error();
}

TEST(SpawnPipedChild, AChildWhoseReaperCannotStartIsKilledAndReaped) {
  asio::io_context io;
  const std::vector<pid_t> before = test_support::child_processes();
  bool asked = false;
  auto child = spawn_piped_child(
      io.get_executor(), "/bin/sh", {"-c", "trap '' TERM HUP PIPE; exec sleep 600"}, [&](std::function<void()>) {
        asked = true;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
      });
  ASSERT_FALSE(child.ok());
  EXPECT_TRUE(asked);
  EXPECT_NE(child.error().find("Resource temporarily unavailable"), std::string::npos) << child.error();
  // Neither running nor left defunct: gone before the start returned.
  const std::vector<pid_t> after = test_support::child_processes();
  EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()))
      << testing::PrintToString(before) << " then " << testing::PrintToString(after);
}

TEST(SpawnPipedChild, ChildDoesNotInheritIgnoredSigpipe) {
  auto old = ::signal(SIGPIPE, SIG_IGN);
  auto run = run_program("/bin/sh", {"-c", 
                                           "awk '/^SigIgn/ {print $2}' /proc/self/status"},
                         StreamMode::capture, StreamMode::null);
  ::signal(SIGPIPE, old);
  ASSERT_TRUE(run.ok());
  // SIGPIPE is signal 13: bit 12 of the ignore mask.
  const unsigned long mask = std::stoul(run->captured_stdout, nullptr, 16);
  EXPECT_EQ(mask & (1ul << 12), 0u);
}

TEST(RunProgram, CapturesOutputAndReportsStatus) {
  struct Row {
    std::vector<std::string> args;
    bool success;
    std::string description;
    std::string out;
  } rows[] = {
      {{"-c", "printf 'a\\nb'"}, true, "exit status: 0", "a\nb"},
      {{"-c", "exit 3"}, false, "exit status: 3", ""},
      {{"-c", "kill -TERM $$"}, false, "signal: 15 (SIGTERM)", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    auto run = run_program("sh", row.args, StreamMode::capture, StreamMode::null);
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(exited_successfully(run->wait_status), row.success);
    EXPECT_EQ(describe_wait_status(run->wait_status), row.description);
    EXPECT_EQ(run->captured_stdout, row.out);
  }
  EXPECT_FALSE(run_program("no-such-program-here", {}, StreamMode::null, StreamMode::null).ok());
}

}  // namespace
}  // namespace fw
