// The control and navigation commands against a fake shell, a pipe standing
// in for the daemon's input, a fake frontmost source and a fixture opener.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <asio/posix/stream_descriptor.hpp>

#include <thread>

#include "command_harness.hpp"
#include "commands/control_commands.hpp"
#include "opener_fixture.hpp"
#include "runtime/process_hygiene.hpp"
#include "support/fake_frontmost_source.hpp"

namespace fw {
namespace {

using test::CommandHarness;
using test::rejected;
using test::resolved;

// Connects a pipe as the daemon's input; returns the read end.
int connect_daemon_input(CommandHarness& h) {
  int fds[2];
  // Both ends are non-blocking, so drain stops once the pipe is empty and does not wait for an end
  // of file; that end of file never comes while the write end stays in the state. O_CLOEXEC keeps
  // both ends out of programs the commands exec.
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  auto input = std::make_unique<DaemonInput>(asio::posix::stream_descriptor(h.io_, fds[1]), 1);
  // The input is moved into the shared state, so later calls find it there.
  h.with_state([&](SidecarState& s) { s.stdin = std::move(input); });
  return fds[0];
}

// Reads until read returns 0 or -1. On this non-blocking pipe that means nothing is left, so each
// drain returns only what was written since the last one.
std::string drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

TEST(ControlCommands, PauseAndResumeSendOneRequestEachAndChangeNoState) {
  prepare_process();
  CommandHarness h;
  // No daemon input is connected yet, so the command is rejected before anything is sent.
  EXPECT_EQ(h.call("pause_tracking"), rejected("Sidecar stdin not available"));

  const int daemon_reads = connect_daemon_input(h);
  // Paused is set by hand so the later get_status can show the commands leave it alone: after
  // pause, pause, resume it still reads true.
  h.with_state([](SidecarState& s) { s.paused = true; });
  // Repeated pauses are not merged: each call writes its own request.
  EXPECT_EQ(h.call("pause_tracking"), resolved("null"));
  EXPECT_EQ(h.call("pause_tracking"), resolved("null"));
  EXPECT_EQ(h.call("resume_tracking"), resolved("null"));
  // Each request is one line of JSON-RPC with id 0 and its keys in alphabetical order, written in
  // call order.
  EXPECT_EQ(drain(daemon_reads),
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"pause\"}\n"
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"pause\"}\n"
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"resume\"}\n");
  EXPECT_EQ(h.call("get_status"),
            resolved(R"({"running":false,"authenticated":false,"paused":true,"active_runs":0,"error":null})"));

  // Quitting asks the shell for exit status 0 and tells the daemon nothing.
  EXPECT_EQ(h.call("quit_app"), resolved("null"));
  EXPECT_EQ(h.shell->exits(), std::vector<int>{0});
  // Quit wrote nothing, so this drain yields the empty string.
  EXPECT_EQ(drain(daemon_reads), "");
  ::close(daemon_reads);

  // A daemon that went away: the write fails with the system's text.
  EXPECT_EQ(h.call("resume_tracking"),
            rejected("Failed to write to sidecar: Broken pipe"));
}

// With a day's delay the check cannot have begun when the answer arrives, so the answer does not
// wait for it.
TEST(ControlCommands, CheckForUpdatesAnswersBeforeTheCheck) {
  CommandHarness h;
  h.shell->updater = true;
  h.ctx->update_check_delay = std::chrono::hours(24);
  EXPECT_EQ(h.call("check_for_updates"), resolved("null"));
  EXPECT_EQ(h.shell->updater_lookups, 0);
}

TEST(ControlCommands, UpdateCheckThreadRunsTheCheckOnTheMainThreadAndWaitsForIt) {
  auto shell = test::queued_shell();
  shell->updater = true;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    update_check_thread(shell, std::chrono::milliseconds(0));
    finished = true;
  });
  // Taking the task does not run it. The worker stays blocked until task() runs it here, playing
  // the main loop.
  auto task = shell->next_main_thread_task();
  // The worker waits for the main thread; nothing has been checked yet.
  EXPECT_FALSE(finished);
  EXPECT_EQ(shell->interactive_checks, 0);
  task();
  worker.join();
  EXPECT_EQ(shell->interactive_checks, 1);
}

TEST(ControlCommands, UpdateCheckThreadEndsWithoutACheck) {
  struct Row {
    const char* what;
    bool updater;
    const char* main_loop_error;
  };
  // Each row looks up the updater once and then stops. In the first there is no updater; in the
  // second, handing the task to the main loop fails with the given text.
  for (const Row row : {Row{"no updater", false, ""}, Row{"main loop gone", true, "event loop closed"}}) {
    SCOPED_TRACE(row.what);
    auto shell = test::queued_shell();
    shell->updater = row.updater;
    shell->main_loop_error = row.main_loop_error;
    update_check_thread(shell, std::chrono::milliseconds(0));
    EXPECT_EQ(shell->updater_lookups, 1);
    EXPECT_EQ(shell->interactive_checks, 0);
  }
  // The loop took the task but dropped it unrun while shutting down.
  auto shell = test::queued_shell();
  shell->updater = true;
  std::thread worker([&] { update_check_thread(shell, std::chrono::milliseconds(0)); });
  { auto dropped = shell->next_main_thread_task(); }
  worker.join();
  EXPECT_EQ(shell->interactive_checks, 0);
}

TEST(ControlCommands, OpenUrlHandsTheTextUnchangedToTheOpener) {
  prepare_process();
  test::OpenerFixture opener;
  CommandHarness h;
  h.ctx->url_opener.program = opener.program();
  EXPECT_EQ(h.call_json("open_url", R"({"url":"vscode://"})"), resolved("null"));
  // Shell metacharacters arrive as one literal argument, so the opener gets its argv directly and
  // no shell reads the text.
  EXPECT_EQ(h.call_json("open_url", R"({"url":"-x; rm -rf ~ \"$HOME\""})"), resolved("null"));
  // All three standard streams of the opener lead to /dev/null, so its echoed noise never reaches
  // the test output.
  EXPECT_EQ(opener.opened(),
            "argc=1\narg=vscode://\nstreams=/dev/null /dev/null /dev/null\n"
            "argc=1\narg=-x; rm -rf ~ \"$HOME\"\nstreams=/dev/null /dev/null /dev/null\n");
}

TEST(ControlCommands, OpenerFailuresNameTheCommandLineOrTheSystemError) {
  prepare_process();
  test::OpenerFixture refusing(3);
  CommandHarness h;
  h.ctx->dashboard_url = "https://dash.example";

  h.ctx->url_opener.program = refusing.program();
  // The argument bad "x" appears quoted with its inner quotes backslash-escaped, after the quoted
  // program and before the exit status.
  EXPECT_EQ(h.call_json("open_url", R"({"url":"bad \"x\""})"),
            rejected("Failed to open URL: Launcher \"" + refusing.program() +
                     "\" \"bad \\\"x\\\"\" failed with exit status: 3"));
  EXPECT_EQ(h.call("open_dashboard"),
            rejected("Failed to open dashboard: Launcher \"" + refusing.program() +
                     "\" \"https://dash.example\" failed with exit status: 3"));
  // The tray's item gets the opener's own error, without the command's words.
  Result<void> tray = open_dashboard_url(*h.ctx);
  EXPECT_EQ(tray.error(), "Launcher \"" + refusing.program() +
                              "\" \"https://dash.example\" failed with exit status: 3");

  // A program that does not exist fails at launch, so the error is the system's text with its
  // number, not an exit status.
  h.ctx->url_opener.program = "/nonexistent/xdg-open";
  EXPECT_EQ(h.call_json("open_url", R"({"url":"https://x"})"),
            rejected("Failed to open URL: No such file or directory (os error 2)"));
  EXPECT_EQ(h.call("open_dashboard"),
            rejected("Failed to open dashboard: No such file or directory (os error 2)"));
}

TEST(ControlCommands, TheBuiltInDashboardIsAnHttpsOrigin) {
  const std::string& url = built_in_dashboard_url();
  EXPECT_TRUE(url.starts_with("https://")) << url;
  EXPECT_EQ(url.find('/', 8), std::string::npos) << url;
  EXPECT_EQ(CommandContext{}.dashboard_url, url);
}

TEST(ControlCommands, GetActiveWindowAnswersAFreshSnapshot) {
  CommandHarness h;
  h.ctx->frontmost = std::make_shared<test_support::FakeFrontmostSource>(
      FrontmostApplication{"Terminal", "com.apple.Terminal"}, 300.0);
  EXPECT_EQ(h.call("get_active_window"),
            resolved(R"({"app_name":"Terminal","bundle_id":"com.apple.Terminal","is_ide":true,"is_dev_tool":true,"is_idle":true})"));
  // With no frontmost application the answer names Unknown, has a null bundle id and sets every
  // flag false.
  h.ctx->frontmost = std::make_shared<test_support::FakeFrontmostSource>(std::nullopt, 12.0);
  EXPECT_EQ(h.call("get_active_window"),
            resolved(R"({"app_name":"Unknown","bundle_id":null,"is_ide":false,"is_dev_tool":false,"is_idle":false})"));
}

TEST(WindowCommands, AnswerNullOrTheShellsTextUnchanged) {
  CommandHarness h;
  h.shell->settings_result = fail("Failed to open settings: no display");
  h.shell->detail_result = fail("event loop closed");
  EXPECT_EQ(h.call("open_settings"), rejected("Failed to open settings: no display"));
  EXPECT_EQ(h.call("open_detail"), rejected("event loop closed"));
  h.shell->settings_result = success();
  h.shell->detail_result = success();
  EXPECT_EQ(h.call("open_settings"), resolved("null"));
  EXPECT_EQ(h.call("open_detail"), resolved("null"));
  // Each command was called twice, once failing and once succeeding, and both calls count.
  EXPECT_EQ(h.shell->settings_opened, 2);
  EXPECT_EQ(h.shell->detail_opened, 2);
}

}  // namespace
}  // namespace fw
