// The application's real supervisor against the real daemon, found next to
// a pretend application executable in the build's bin folder.

#include <signal.h>

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include <regex>

#include "app/window_tracker_loop.hpp"
#include "daemon_harness.hpp"
#include "runtime/process_hygiene.hpp"
#include "sidecar/supervisor.hpp"
#include "support/state_copy.hpp"
#include "support/log_capture.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "util/time_format.hpp"

namespace fw::daemon_test {
namespace {

namespace fs = std::filesystem;
using test_support::eventually;
using test_support::LogCapture;
using test_support::ScopedEnv;
using test_support::TempDir;

// Drives a real Supervisor on a two-thread asio pool against the built daemon executable, with
// HOME, XDG_DATA_HOME and TZ pointed into a temporary folder. The daemon is observed only through
// the shared state that the supervisor fills and through captured log lines. Tests block on each
// coroutine through run, poll copies of the state with eventually_state, and feed windowFocus
// notifications timed from t0. On teardown the pool stops first, and every pid that the log
// reports as spawned is killed, so no daemon outlives its test.
class SupervisedDaemon : public ::testing::Test {
 protected:
  SupervisedDaemon() {
    prepare_process();
    fs::create_directories(dir.path() / "home");
    SupervisorSettings settings;
    // The supervisor starts the file at this path in the build's bin folder.
    settings.executable_path = fs::path(FERROWATCH_BIN_DIR) / "ferrowatch";
    supervisor = Supervisor::create(pool.get_executor(), state, settings);
  }

  ~SupervisedDaemon() override {
    // Stopping and joining first means no coroutine still uses the supervisor or the state while
    // the daemons are killed.
    pool.stop();
    pool.join();
    // The pid is read back from the supervisor's own spawn message; SIGKILL cannot be caught or
    // ignored by the daemon.
    static const std::regex spawned(R"(Spawned successfully \(pid: (\d+)\))");
    for (const auto& line : log.lines()) {
      std::smatch m;
      if (std::regex_search(line, m, spawned)) ::kill(std::stoi(m[1]), SIGKILL);
    }
  }

  template <class T>
  T run(asio::awaitable<T> aw) {
    // Blocks the test thread until the coroutine finishes on the pool; an exception thrown inside
    // it is rethrown by get().
    return asio::co_spawn(pool, std::move(aw), asio::use_future).get();
  }

  SidecarState snapshot() {
    // The state is locked on the pool and copied without its pipe, so the test reads plain values
    // after the lock is gone.
    return run([](std::shared_ptr<SharedSidecarState> s) -> asio::awaitable<SidecarState> {
      auto locked = co_await s->lock();
      co_return test_support::copy_without_pipe(*locked);
    }(state));
  }
  bool eventually_state(const std::function<bool(const SidecarState&)>& condition) {
    return eventually([&] { return condition(snapshot()); });
  }

  Result<void> focus(int seconds) {
    const ActiveWindow window{"Code", "code", true, true, false};
    // Seconds count from t0, so focus(20) falls 20 s after focus(0).
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(t0)) +
                    std::chrono::seconds(seconds);
    return run(supervisor->send_sidecar_notification("windowFocus", window_focus_params(window, at)));
  }

  TempDir dir;
  // Integer division drops the milliseconds, e.g. 1234567 ms becomes 1234000.
  std::int64_t t0 = static_cast<std::int64_t>(now_ms() / 1000 * 1000);
  // The daemon inherits the environment: set before any thread starts.
  ScopedEnv home{"HOME", (dir.path() / "home").string()};
  ScopedEnv data_home{"XDG_DATA_HOME", (dir.path() / "data").string()};
  // Derived from t0, which is why t0 is declared above it.
  ScopedEnv tz{"TZ", zone_near_noon(t0)};
  LogCapture log;
  // The pool's threads start here, after every ScopedEnv above, since members initialise in
  // declaration order.
  asio::thread_pool pool{2};
  std::shared_ptr<SharedSidecarState> state = std::make_shared<SharedSidecarState>();
  std::shared_ptr<Supervisor> supervisor;
};

TEST_F(SupervisedDaemon, SignedInItReportsTodayAndKeepsItAcrossARestart) {
  write_sign_in(dir.path() / "home", "dev@example.com");
  ASSERT_TRUE(run(supervisor->start_sidecar(nullptr)).ok());
  ASSERT_TRUE(eventually_state([](const SidecarState& s) {
    return s.running && s.authenticated && s.sessions_generated_at.has_value();
  }));
  EXPECT_FALSE(log.matching("[sidecar] Authenticated as dev@example.com").empty());

  // Three samples 20 s apart make two counted intervals, 0-20 and 20-40 s.
  for (int seconds : {0, 20, 40}) ASSERT_TRUE(focus(seconds).ok());
  ASSERT_TRUE(eventually_state([](const SidecarState& s) { return s.total_ticks == 2; }));
  ASSERT_TRUE(run(supervisor->send_sidecar_request("pause")).ok());
  ASSERT_TRUE(eventually_state([](const SidecarState& s) { return s.paused; }));
  {
    const SidecarState s = snapshot();
    EXPECT_EQ(s.day_activity.size(), 1u);
    ASSERT_TRUE(s.sessions_with_blocks.has_value());
    EXPECT_EQ(s.sessions_with_blocks->size(), 1u);
    // Those two intervals add to 40 s, that is 40/60 of a minute.
    EXPECT_DOUBLE_EQ(s.tracked_minutes_today.value_or(0), 40.0 / 60.0);
    EXPECT_EQ(s.session_count, 1u);
    EXPECT_FALSE(s.leverage_ratio.has_value());
  }

  // As after a sign-in: "stop", then a new copy 500 ms later. The new copy
  // starts unpaused from the saved day (the interval that was open when
  // pausing stays uncounted) and counts on.
  ASSERT_TRUE(run(supervisor->restart_sidecar(nullptr)).ok());
  ASSERT_TRUE(eventually_state([](const SidecarState& s) { return s.running && s.authenticated; }));
  ASSERT_TRUE(focus(60).ok());
  ASSERT_TRUE(focus(80).ok());
  // The 40-60 s interval that was open at the pause stays uncounted, so 60-80 s is only the third
  // tick; a gap of 20 s after 40 s keeps the same session.
  ASSERT_TRUE(eventually_state([](const SidecarState& s) { return s.total_ticks == 3; }));
  const SidecarState s = snapshot();
  EXPECT_FALSE(s.paused);
  EXPECT_EQ(s.sessions_with_blocks->size(), 1u);
  EXPECT_TRUE(log.matching("Auto-restart").empty());
}

TEST_F(SupervisedDaemon, SignedOutItSaysNotAuthenticatedAndStillTracks) {
  ASSERT_TRUE(run(supervisor->start_sidecar(nullptr)).ok());
  // Without a sign-in file the daemon reports the error, yet it still sends a report, so
  // sessions_generated_at is set.
  ASSERT_TRUE(log.wait_for("[sidecar] Error: Not authenticated"));
  ASSERT_TRUE(eventually_state([](const SidecarState& s) { return s.last_error.has_value(); }));
  {
    const SidecarState s = snapshot();
    EXPECT_FALSE(s.authenticated);
    EXPECT_NE(s.last_error->find("Not authenticated"), std::string::npos);
    EXPECT_TRUE(s.sessions_generated_at.has_value());
  }
  for (int seconds : {0, 30}) ASSERT_TRUE(focus(seconds).ok());
  // Two samples 30 s apart make one tick, and last_error clears while authenticated stays false.
  ASSERT_TRUE(eventually_state([](const SidecarState& s) {
    return s.running && !s.last_error && s.total_ticks == 1 && !s.authenticated;
  }));
}

}  // namespace
}  // namespace fw::daemon_test
