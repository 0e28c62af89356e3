// The tray's pause toggle against the real supervisor: without a daemon, and
// with a small script standing in for one that records what it receives.

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include "runtime/process_hygiene.hpp"
#include "sidecar/supervisor.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "tray/toggle_tracking.hpp"
#include "tray/tray_controller.hpp"
#include "tray_fakes.hpp"

namespace fw {
namespace {

using namespace std::chrono_literals;
using test_support::eventually;
using test_support::RecordingShell;
using test_support::LogCapture;
using test_support::RecordingMenuHost;
using test_support::TempDir;
using Texts = std::vector<std::string>;

// Fixture that gives each test a temporary directory holding an executable shell script, a
// two-thread pool, and a supervisor sharing state_ with the test. The script appends every line it
// reads on standard input to "received" in its own directory, so that file shows exactly what the
// sidecar was sent, in order.
class ToggleTracking : public ::testing::Test {
 protected:
  ToggleTracking() : pool_(2) {
    prepare_process();
    dir_.write("bin/ferrowatch-sidecar",
               "#!/bin/sh\n"
               "while IFS= read -r line; do printf '%s\\n' \"$line\" >> \"$(dirname \"$0\")/received\"; done\n",
               true);
    SupervisorSettings settings;
    settings.executable_path = dir_.path() / "bin/ferrowatch";
    settings.auto_restart_delay = 10min;  // never within a test
    supervisor_ = Supervisor::create(pool_.get_executor(), state_, settings);
  }
  // Stopping and joining the pool in the body, before any member is destroyed, keeps coroutines
  // that are still queued from touching the supervisor, the state or the fakes after they are
  // gone.
  ~ToggleTracking() override {
    pool_.stop();
    pool_.join();
  }

  // Spawns the coroutine on the pool and blocks the test thread on its future, so the test sees
  // the result, or the coroutine's rethrown exception, only once it has finished.
  template <class T>
  T run(asio::awaitable<T> aw) {
    return asio::co_spawn(pool_, std::move(aw), asio::use_future).get();
  }
  void toggle() { run(toggle_tracking(shell_, supervisor_, host_)); }
  void set_paused(bool paused) {
    // Sets the flag under the state's lock from a pool thread, so the next toggle reads it exactly
    // as it would read a reported value.
    run([](std::shared_ptr<SharedSidecarState> s, bool p) -> asio::awaitable<void> {
      auto locked = co_await s->lock();
      locked->paused = p;
    }(state_, paused));
  }
  bool paused() {
    return run([](std::shared_ptr<SharedSidecarState> s) -> asio::awaitable<bool> {
      auto locked = co_await s->lock();
      co_return locked->paused;
    }(state_));
  }
  // The script writes after the request has been sent, not when the toggle returns, so callers
  // poll this through eventually().
  std::string received() const { return dir_.read("bin/received"); }

  TempDir dir_;
  asio::thread_pool pool_;
  std::shared_ptr<SharedSidecarState> state_ = std::make_shared<SharedSidecarState>();
  std::shared_ptr<Supervisor> supervisor_;
  std::shared_ptr<RecordingShell> shell_ = std::make_shared<RecordingShell>();
  std::shared_ptr<RecordingMenuHost> host_ = std::make_shared<RecordingMenuHost>();
};

// With no sidecar started, each toggle still rewrites the menu and logs nothing. No report ever
// arrives, so both toggles decide from the same unchanged flag.
TEST_F(ToggleTracking, WithoutADaemonTheMenuStillFlipsAndNothingIsLogged) {
  LogCapture log;
  toggle();
  toggle();  // paused is still false: "pause" again, "Resume Tracking" again
  EXPECT_EQ(host_->first_texts(), (Texts{"Resume Tracking", "Resume Tracking"}));
  EXPECT_TRUE(log.lines().empty());
  // The rest of the menu is rebuilt as at start-up.
  auto menu = host_->menus.at(0);
  // The expected tail comes from tray_menu_items for the pause action. Only the first item differs
  // from the start-up menu, and its id stays "pause" even though its text has changed.
  auto start = tray_menu_items(TrackingAction::pause);
  EXPECT_EQ(menu[0].id, "pause");
  EXPECT_EQ(std::vector<TrayMenuItem>(menu.begin() + 1, menu.end()),
            std::vector<TrayMenuItem>(start.begin() + 1, start.end()));
}

// Both requests carry id 0, and the method follows the reported flag: false gives "pause", and
// after set_paused(true) the second toggle sends "resume" and shows the pause label.
TEST_F(ToggleTracking, AsksTheDaemonForTheOppositeOfWhatItReported) {
  ASSERT_TRUE(run(supervisor_->start_sidecar(nullptr)).ok());
  toggle();  // reported running: pause
  EXPECT_FALSE(paused());  // only the daemon's next report changes it
  set_paused(true);
  toggle();  // reported paused: resume
  EXPECT_EQ(host_->first_texts(), (Texts{"Resume Tracking", "Pause Tracking"}));
  // Waiting for the second request is enough, because the script appends in arrival order and the
  // pause line was sent first.
  ASSERT_TRUE(eventually([&] { return received().find("resume") != std::string::npos; }));
  EXPECT_EQ(received(),
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"pause\"}\n"
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"resume\"}\n");
}

// With the menu host gone the toggle still sends its request, and the shell counts no main-thread
// tasks, so no menu update is queued for a missing host.
TEST_F(ToggleTracking, WithoutATrayTheRequestIsStillSent) {
  ASSERT_TRUE(run(supervisor_->start_sidecar(nullptr)).ok());
  host_.reset();
  toggle();
  ASSERT_TRUE(eventually([&] { return !received().empty(); }));
  EXPECT_EQ(received(), "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"pause\"}\n");
  EXPECT_EQ(shell_->main_thread_tasks, 0);
}

// Drives the same path through TrayController. The "pause" menu event is handled on the pool, so
// both the new label and the request are awaited rather than checked at once.
TEST_F(ToggleTracking, MenuPauseRunsOnTheRuntimeAndQuitSendsNothing) {
  ASSERT_TRUE(run(supervisor_->start_sidecar(nullptr)).ok());
  TrayContext context;
  context.app = shell_;
  context.executor = pool_.get_executor();
  context.supervisor = supervisor_;
  TrayController tray(context, {});
  tray.attach_menu_host(host_);
  tray.on_tray_menu_event("pause");
  ASSERT_TRUE(eventually([&] { return host_->first_texts() == Texts{"Resume Tracking"}; }));
  ASSERT_TRUE(eventually([&] { return !received().empty(); }));

  // The exit code is checked straight after the call, so quit reaches the shell synchronously.
  tray.on_tray_menu_event("quit");
  EXPECT_EQ(shell_->exits(), (std::vector<int>{0}));
  // Only the pause line: quitting sends no "stop".
  ASSERT_TRUE(run(supervisor_->send_sidecar_request("ping")).ok());
  ASSERT_TRUE(eventually([&] { return received().find("ping") != std::string::npos; }));
  EXPECT_EQ(received(),
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"pause\"}\n"
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"ping\"}\n");
}

}  // namespace
}  // namespace fw
