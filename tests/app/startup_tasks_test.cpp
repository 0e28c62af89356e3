#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/startup_tasks.hpp"
#include "sidecar/sidecar_state.hpp"
#include "sidecar/supervisor.hpp"
#include "support/fake_frontmost_source.hpp"
#include "support/log_capture.hpp"
#include "support/recording_shell.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

using test_support::RecordingShell;

void run_to_completion(asio::io_context& io, asio::awaitable<void> task) {
  asio::co_spawn(io, std::move(task), asio::detached);
  io.run();
}

TEST(StartupTasksTest, BackgroundUpdateCheckRunsOnTheMainThreadOnlyWithAnUpdater) {
  for (bool updater : {false, true}) {
    SCOPED_TRACE(updater ? "updater" : "no updater");
    test_support::LogCapture log;
    auto shell = std::make_shared<RecordingShell>();
    shell->updater = updater;
    asio::io_context io;
    run_to_completion(io, background_update_check(shell, std::chrono::milliseconds(0)));
    EXPECT_EQ(shell->background_checks, updater ? 1 : 0);
    EXPECT_EQ(shell->main_thread_tasks, updater ? 1 : 0);
    EXPECT_EQ(log.matching("[ferrowatch] Background update check triggered").size(), updater ? 1u : 0u);
  }
}

TEST(StartupTasksTest, FailedDaemonStartIsLoggedOnceAndNotRetried) {
  test_support::LogCapture log;
  test_support::TempDir dir;  // no daemon next to this "executable"
  asio::io_context io;
  SupervisorSettings settings;
  settings.executable_path = dir.path() / "bin" / "ferrowatch";
  auto supervisor = Supervisor::create(io.get_executor(), std::make_shared<SharedSidecarState>(), settings);
  run_to_completion(io, startup_daemon_task(std::make_shared<RecordingShell>(), supervisor));
  const auto failures = log.matching("[ferrowatch] Failed to start sidecar: ");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Could not find a runnable sidecar"), std::string::npos) << failures[0];
  EXPECT_TRUE(log.matching("[sidecar] Spawned").empty());
}

TEST(StartupTasksTest, TrackerPortsReadTheSourceEmitThroughTheShellAndWriteToTheDaemon) {
  auto shell = std::make_shared<RecordingShell>();
  asio::io_context io;
  auto supervisor = Supervisor::create(io.get_executor(), std::make_shared<SharedSidecarState>());
  auto source = std::make_shared<test_support::FakeFrontmostSource>(
      FrontmostApplication{"Code", "com.microsoft.VSCode"}, 1.0);
  WindowTrackerPorts ports = window_tracker_ports(shell, supervisor, source);

  const ActiveWindow window = ports.snapshot();
  EXPECT_EQ(window.app_name, "Code");
  EXPECT_EQ(window.bundle_id, "com.microsoft.VSCode");
  ports.emit("window-changed", R"({"app_name":"Code"})");
  EXPECT_EQ(shell->events(), (std::vector<std::pair<std::string, std::string>>{
                               {"window-changed", R"({"app_name":"Code"})"}}));

  // No daemon connected: the notification fails as the supervisor says.
  std::optional<Result<void>> sent;
  auto send = [&ports, &sent]() -> asio::awaitable<void> {
    sent = co_await ports.send_window_focus(nlohmann::json::object());
  };
  run_to_completion(io, send());
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->error(), "Sidecar stdin not available");
}

TEST(StartupTasksTest, ReopenTaskOpensTheDetailWindowOnce) {
  auto shell = std::make_shared<RecordingShell>();
  asio::io_context io;
  run_to_completion(io, reopen_task(shell));
  EXPECT_EQ(shell->detail_opened, 1);
}

}  // namespace
}  // namespace fw
