// The supervisor against real child processes: small shell scripts stand in
// for the daemon next to a pretend executable in a temporary folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include <atomic>
#include <functional>
#include <future>
#include <regex>
#include <system_error>
#include <thread>

#include "runtime/child_process.hpp"
#include "runtime/process_hygiene.hpp"
#include "sidecar/supervisor.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

using namespace std::chrono_literals;
using test_support::eventually;
using test_support::LogCapture;
using test_support::TempDir;

// Counts its runs in a file beside itself, so a fixture can behave
// differently on its first start and after a restart.
const char* kScriptHead =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "runs=$(($(cat \"$here/runs\" 2>/dev/null || echo 0) + 1)); echo $runs > \"$here/runs\"\n";

// Echoes every input line into `received`; ends on "stop" or when input closes.
const char* kReadInput =
    "while IFS= read -r line; do\n"
    "  printf '%s\\n' \"$line\" >> \"$here/received\"\n"
    "  case \"$line\" in *'\"stop\"'*) exit 0;; esac\n"
    "done\n";

// What the tests look at; the state itself is move-only (it owns the pipe).
struct Seen {
  bool connected, running, authenticated, paused;
  std::uint32_t active_runs, total_ticks;
  std::optional<std::string> last_error, sessions_generated_at;
};

class SupervisorHarness {
 public:
  explicit SupervisorHarness(const std::string& body, std::size_t threads = 4,
                             std::chrono::milliseconds restart_delay = 50ms)
      : pool_(threads), state_(std::make_shared<SharedSidecarState>()) {
    prepare_process();  // as the application does: SIGPIPE ignored
    dir_.write("bin/ferrowatch-sidecar", std::string(kScriptHead) + body, true);
    SupervisorSettings settings;
    settings.executable_path = dir_.path() / "bin/ferrowatch";
    settings.auto_restart_delay = restart_delay;
    settings.restart_grace = 20ms;
    supervisor_ = Supervisor::create(pool_.get_executor(), state_, settings);
  }

  ~SupervisorHarness() {
    // Stop the runtime first, so that ending the daemons below is not seen
    // as an exit that schedules a restart.
    pool_.stop();
    pool_.join();
    for (pid_t pid : spawned_pids()) ::kill(pid, SIGKILL);
  }

  template <class T>
  T run(asio::awaitable<T> aw) {
    return asio::co_spawn(pool_, std::move(aw), asio::use_future).get();
  }
  Result<void> start() { return run(supervisor_->start_sidecar(nullptr)); }

  Seen snapshot() {
    return run([](std::shared_ptr<SharedSidecarState> s) -> asio::awaitable<Seen> {
      auto st = co_await s->lock();
      co_return Seen{st->stdin != nullptr, st->running,     st->authenticated,
                     st->paused,          st->active_runs, st->total_ticks,
                     st->last_error,      st->sessions_generated_at};
    }(state_));
  }
  bool eventually_state(const std::function<bool(const Seen&)>& pred) {
    return eventually([&] { return pred(snapshot()); });
  }

  std::vector<pid_t> spawned_pids() const {
    std::vector<pid_t> pids;
    static const std::regex re(R"(Spawned successfully \(pid: (\d+)\))");
    for (auto& line : log.lines()) {
      std::smatch m;
      if (std::regex_search(line, m, re)) pids.push_back(std::stoi(m[1]));
    }
    return pids;
  }

  LogCapture log;
  TempDir dir_;
  asio::thread_pool pool_;
  std::shared_ptr<SharedSidecarState> state_;
  std::shared_ptr<Supervisor> supervisor_;
};

TEST(Supervisor, NotificationsAndPhrasesFillTheState) {
  SupervisorHarness h(
      "echo '  Authenticated as dev@example.com ; Daemon started successfully  ' >&2\n"
      "echo '' >&2\n"
      "read -r go\n"  // the output part waits until the error stream was seen
      "echo '{\"jsonrpc\":\"2.0\",\"id\":3,\"result\":{\"method\":\"statusUpdate\",\"total_ticks\":1}}'\n"
      "echo 'not json'\n"
      "printf '\\r\\n'\n"
      "echo '{\"jsonrpc\":\"2.0\",\"result\":{\"method\":\"statusUpdate\",\"paused\":true,"
      "\"total_ticks\":12,\"sessions_generated_at\":\"g\"}}\r'\n"
      "echo '{\"jsonrpc\":\"2.0\",\"result\":{\"method\":\"error\",\"message\":42}}'\n"
      "echo '{\"jsonrpc\":\"2.0\",\"result\":{\"method\":\"error\",\"message\":\"Quota exceeded\"}}'\n"
      "exec sleep 600\n");
  ASSERT_TRUE(h.start().ok());
  // The two readers run side by side. The empty error-stream line is logged
  // only after the phrase line before it was applied; only then is the
  // daemon told to write its output, so a phrase cannot clear the error.
  ASSERT_TRUE(eventually([&] {
    auto lines = h.log.lines();
    return std::find(lines.begin(), lines.end(), "[sidecar] ") != lines.end();
  }));
  ASSERT_TRUE(h.run(h.supervisor_->send_sidecar_request("go")).ok());
  ASSERT_TRUE(h.log.wait_for("[sidecar] Error: Quota exceeded"));
  ASSERT_TRUE(h.eventually_state([](const Seen& s) { return s.last_error.has_value(); }));
  auto s = h.snapshot();
  EXPECT_TRUE(s.authenticated);
  EXPECT_TRUE(s.paused);
  EXPECT_FALSE(s.running);  // the error notification clears it
  EXPECT_EQ(s.total_ticks, 12u);
  EXPECT_EQ(s.sessions_generated_at, "g");
  EXPECT_EQ(s.last_error, "Quota exceeded");
  EXPECT_TRUE(s.connected);
  EXPECT_EQ(h.log.matching("[sidecar] Error:").size(), 1u);  // the numeric message is ignored
  auto lines = h.log.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[sidecar] Authenticated as dev@example.com ; Daemon started successfully"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[sidecar] "), lines.end());
  EXPECT_EQ(h.log.matching("[sidecar] Resolved path: " + (h.dir_.path() / "bin/ferrowatch-sidecar").string())
                .size(),
            1u);
}

TEST(Supervisor, ExitLeadsToOneAutomaticRestart) {
  SupervisorHarness h("[ \"$runs\" = 1 ] && exit 0\nexec sleep 600\n");
  ASSERT_TRUE(h.start().ok());
  ASSERT_TRUE(h.log.wait_for("[sidecar] Auto-restart succeeded"));
  auto lines = h.log.lines();
  auto at = [&](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) - lines.begin();
  };
  EXPECT_LT(at("[sidecar] stdout closed — sidecar exited"), at("[sidecar] Will auto-restart in 3s..."));
  EXPECT_LT(at("[sidecar] Will auto-restart in 3s..."), at("[sidecar] Auto-restart succeeded"));
  EXPECT_EQ(h.spawned_pids().size(), 2u);
  auto s = h.snapshot();
  EXPECT_TRUE(s.running);
  EXPECT_TRUE(s.connected);
}

TEST(Supervisor, EndOfOutputStopsAtOnceAndKeepsTheFigures) {
  // A long delay: the state is looked at while the restart waits.
  SupervisorHarness h(
      "echo '{\"jsonrpc\":\"2.0\",\"result\":{\"method\":\"statusUpdate\",\"authenticated\":true,"
      "\"total_ticks\":5}}'\n"
      "exit 0\n",
      4, std::chrono::hours(1));
  ASSERT_TRUE(h.start().ok());
  ASSERT_TRUE(h.log.wait_for("[sidecar] Will auto-restart in 3s..."));
  auto s = h.snapshot();
  EXPECT_FALSE(s.running);
  EXPECT_FALSE(s.connected);
  EXPECT_TRUE(s.authenticated);
  EXPECT_EQ(s.total_ticks, 5u);
}

TEST(Supervisor, InvalidUtf8OnOutputEndsItInvalidOnErrorStreamEndsOnlyThat) {
  SupervisorHarness out_bad("[ \"$runs\" = 1 ] && printf 'bad \\377\\n'\nexec sleep 600\n");
  ASSERT_TRUE(out_bad.start().ok());
  ASSERT_TRUE(out_bad.log.wait_for("[sidecar] Auto-restart succeeded"));
  EXPECT_EQ(out_bad.log.matching("[sidecar] stdout read error: stream did not contain valid UTF-8").size(),
            1u);
  EXPECT_EQ(out_bad.log.matching("[sidecar] stdout closed — sidecar exited").size(), 1u);

  SupervisorHarness err_bad(
      "printf 'bad \\377\\n' >&2\n"
      "sleep 0.2\n"
      "echo '{\"jsonrpc\":\"2.0\",\"result\":{\"method\":\"statusUpdate\",\"total_ticks\":9}}'\n"
      "exec sleep 600\n");
  ASSERT_TRUE(err_bad.start().ok());
  ASSERT_TRUE(err_bad.eventually_state([](const Seen& s) { return s.total_ticks == 9; }));
  EXPECT_TRUE(err_bad.log.matching("stdout closed").empty());
}

TEST(Supervisor, TenMegabyteLineArrivesWhole) {
  SupervisorHarness h(
      "printf '{\"jsonrpc\":\"2.0\",\"result\":{\"method\":\"statusUpdate\",\"sessions_generated_at\":\"'\n"
      "head -c 10485760 /dev/zero | tr '\\0' x\n"
      "printf '\"}}\\n'\n"
      "exec sleep 600\n");
  ASSERT_TRUE(h.start().ok());
  ASSERT_TRUE(h.eventually_state([](const Seen& s) { return s.sessions_generated_at.has_value(); }));
  EXPECT_EQ(h.snapshot().sessions_generated_at->size(), 10485760u);
}

TEST(Supervisor, WritersNeedAConnectedDaemonAndWriteWholeLines) {
  SupervisorHarness h(kReadInput);
  auto none = h.run(h.supervisor_->send_sidecar_request("pause"));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "Sidecar stdin not available");
  auto none2 = h.run(h.supervisor_->send_sidecar_notification("windowFocus", nlohmann::json::object()));
  EXPECT_EQ(none2.error(), "Sidecar stdin not available");

  ASSERT_TRUE(h.start().ok());
  ASSERT_TRUE(h.run(h.supervisor_->send_sidecar_request("pause")).ok());
  ASSERT_TRUE(h.run(h.supervisor_->send_sidecar_notification("windowFocus", {{"is_idle", true}})).ok());
  ASSERT_TRUE(h.run(h.supervisor_->send_sidecar_request("resume")).ok());
  ASSERT_TRUE(eventually([&] { return h.dir_.read("bin/received").find("resume") != std::string::npos; }));
  EXPECT_EQ(h.dir_.read("bin/received"),
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"pause\"}\n"
            "{\"jsonrpc\":\"2.0\",\"method\":\"windowFocus\",\"params\":{\"is_idle\":true}}\n"
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"resume\"}\n");
}

TEST(Supervisor, RestartStopsTheOldDaemonWithoutAnAutomaticRestart) {
  SupervisorHarness h(std::string("echo 'Authenticated as a@b.c' >&2\n") + kReadInput);
  ASSERT_TRUE(h.start().ok());
  ASSERT_TRUE(h.eventually_state([](const Seen& s) { return s.authenticated; }));
  ASSERT_TRUE(h.run(h.supervisor_->restart_sidecar(nullptr)).ok());
  // The first daemon read "stop" and exited; its end of output is not the
  // current daemon's and must neither clear the new pipe nor restart.
  ASSERT_TRUE(h.log.wait_for("[sidecar] stdout closed — sidecar exited"));
  ASSERT_TRUE(h.log.wait_for("[sidecar] Authenticated as a@b.c", 2));
  std::this_thread::sleep_for(200ms);  // a wrongly scheduled restart (50 ms) would show by now
  EXPECT_TRUE(h.log.matching("Will auto-restart").empty());
  EXPECT_EQ(h.spawned_pids().size(), 2u);
  auto s = h.snapshot();
  EXPECT_TRUE(s.connected);
  EXPECT_TRUE(s.running);
  EXPECT_EQ(h.dir_.read("bin/received"), "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"stop\"}\n");
}

TEST(Supervisor, RestartWithoutDaemonResetsFlagsAndStarts) {
  SupervisorHarness h(kReadInput);
  h.run([](std::shared_ptr<SharedSidecarState> st) -> asio::awaitable<void> {
    auto s = co_await st->lock();
    s->authenticated = s->paused = true;
    s->active_runs = 4;
    s->last_error = "x";
    s->total_ticks = 77;
  }(h.state_));
  ASSERT_TRUE(h.run(h.supervisor_->restart_sidecar(nullptr)).ok());
  auto s = h.snapshot();
  EXPECT_FALSE(s.authenticated);
  EXPECT_FALSE(s.paused);
  EXPECT_EQ(s.active_runs, 0u);
  EXPECT_FALSE(s.last_error);
  EXPECT_EQ(s.total_ticks, 77u);  // figures stay until the next report
  EXPECT_TRUE(s.running);
  EXPECT_TRUE(s.connected);
  EXPECT_EQ(h.dir_.read("bin/received"), "");
}

TEST(Supervisor, FailedStartsReportTheirErrors) {
  SupervisorHarness h("exit 0\n", 4, 1h);  // no automatic restart during the test
  std::filesystem::remove(h.dir_.path() / "bin/ferrowatch-sidecar");
  auto missing = h.start();
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("Could not find a runnable sidecar. Checked: "), std::string::npos);

  // A bundle layout whose launcher is missing: the spawn itself fails.
  h.dir_.write("Resources/node", "", true);
  h.dir_.write("Resources/bridge.cjs", "");
  auto spawn = h.start();
  ASSERT_FALSE(spawn.ok());
  EXPECT_NE(spawn.error().find("No such file or directory"), std::string::npos) << spawn.error();
  EXPECT_FALSE(h.snapshot().connected);
}

TEST(Supervisor, MissingPsIsLoggedAndTheDaemonStillStarts) {
  SupervisorHarness h("exec sleep 600\n");
  SupervisorSettings settings;
  settings.executable_path = h.dir_.path() / "bin/ferrowatch";
  settings.ps_program = "/nonexistent/ps";
  auto sup = Supervisor::create(h.pool_.get_executor(), h.state_, settings);
  ASSERT_TRUE(h.run(sup->start_sidecar(nullptr)).ok());
  EXPECT_EQ(h.log.matching("[sidecar] Failed to inspect process table: ").size(), 1u);
  EXPECT_EQ(h.spawned_pids().size(), 1u);
}

// A daemon that never reads its input: a writer holding the lock waits for
// the pipe, delaying other users of the state, but no pool thread blocks:
// on a pool of one thread the error-stream reader and other tasks go on.
TEST(Supervisor, DaemonThatStopsReadingDelaysWritersButBlocksNoThread) {
  SupervisorHarness h(
      "(sleep 0.3; echo 'late line' >&2;"
      " echo '{\"jsonrpc\":\"2.0\",\"result\":{\"method\":\"statusUpdate\",\"total_ticks\":77}}') &\n"
      "exec sleep 600\n",
      1, std::chrono::hours(1));
  ASSERT_TRUE(h.start().ok());
  auto flood = asio::co_spawn(
      h.pool_,
      [](std::shared_ptr<Supervisor> sup) -> asio::awaitable<std::string> {
        const nlohmann::json params = {{"app_name", std::string(200, 'a')}};
        for (int i = 0; i < 5000; ++i) {
          auto r = co_await sup->send_sidecar_notification("windowFocus", params);
          if (!r) co_return r.error();
        }
        co_return "all written";
      }(h.supervisor_),
      asio::use_future);
  ASSERT_TRUE(h.log.wait_for("[sidecar] late line"));
  std::promise<void> ran;
  asio::post(h.pool_, [&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(flood.wait_for(0s), std::future_status::timeout);

  for (pid_t pid : h.spawned_pids()) ::kill(pid, SIGKILL);
  ASSERT_EQ(flood.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(flood.get(), "Failed to write notification to sidecar: Broken pipe");
  EXPECT_TRUE(h.eventually_state([](const Seen& s) { return s.total_ticks == 77; }));
}

// The three outcomes of ending a stale copy, with a listing and a kill
// program of our own so the test does not depend on the machine's processes.
TEST(Supervisor, EachKillOutcomeIsLogged) {
  SupervisorHarness h("exec sleep 600\n");
  const std::string launcher = (h.dir_.path() / "bin/ferrowatch-sidecar").string();
  const auto ps = h.dir_.write("tools/ps", "#!/bin/sh\n"
                               "echo '  11 1 " + launcher + "'\n"
                               "echo '  12 1 /bin/sh " + launcher + "'\n"
                               "echo '  13 400 " + launcher + "'\n", true);
  struct Row {
    const char* kill_script;  // nullptr: the program is missing
    std::string expected;
  } rows[] = {
      {"#!/bin/sh\nexit 0\n", "[sidecar] Terminated stale orphan sidecar pid=11"},
      {"#!/bin/sh\nexit 1\n", "[sidecar] Failed to terminate stale pid=11 (status=exit status: 1)"},
      {nullptr, "[sidecar] Failed to terminate stale pid=11: No such file or directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expected);
    SupervisorSettings settings;
    settings.executable_path = h.dir_.path() / "bin/ferrowatch";
    settings.ps_program = ps.string();
    settings.kill_program =
        row.kill_script ? h.dir_.write("tools/kill", row.kill_script, true).string() : "/nonexistent/kill";
    auto sup = Supervisor::create(h.pool_.get_executor(), h.state_, settings);
    const auto before = h.log.lines().size();
    ASSERT_TRUE(h.run(sup->start_sidecar(nullptr)).ok());
    std::vector<std::string> kill_lines;
    auto lines = h.log.lines();
    for (size_t i = before; i < lines.size(); ++i) {
      if (lines[i].find("stale") != std::string::npos) kill_lines.push_back(lines[i]);
    }
    ASSERT_EQ(kill_lines.size(), 2u);  // pids 11 and 12; 13 is not an orphan
    EXPECT_EQ(kill_lines[0].rfind(row.expected, 0), 0u) << kill_lines[0];
    EXPECT_NE(kill_lines[1].find("pid=12"), std::string::npos);
  }
}

// A start that fails is handled as an exit: the status says why, and the
// automatic restart tries again, as often as it takes.
TEST(Supervisor, AFailedStartIsReportedAndRetriedLikeAnExit) {
  struct Case {
    const char* name;
    bool no_launcher;     // else no thread to collect the daemon's exit status
    const char* error;    // what the failed start answers, in part
  };
  const Case cases[] = {
      {"no runnable daemon", true, "Could not find a runnable sidecar. Checked: "},
      {"no thread for the reaper", false, "Resource temporarily unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SupervisorHarness h("exec sleep 600\n");
    const std::string launcher = h.dir_.read("bin/ferrowatch-sidecar");
    if (c.no_launcher) std::filesystem::remove(h.dir_.path() / "bin/ferrowatch-sidecar");
    auto refuse = std::make_shared<std::atomic<bool>>(!c.no_launcher);
    SupervisorSettings settings;
    settings.executable_path = h.dir_.path() / "bin/ferrowatch";
    settings.auto_restart_delay = 50ms;
    settings.reaper_thread = [refuse](std::function<void()> body) {
      if (*refuse) throw std::system_error(EAGAIN, std::generic_category(), "reaper thread");
      start_detached_thread(std::move(body));
    };
    auto sup = Supervisor::create(h.pool_.get_executor(), h.state_, settings);

    auto failed = h.run(sup->start_sidecar(nullptr));
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find(c.error), std::string::npos) << failed.error();
    auto s = h.snapshot();
    EXPECT_FALSE(s.running);
    EXPECT_FALSE(s.connected);
    EXPECT_EQ(s.last_error, "Failed to start sidecar: " + failed.error());
    ASSERT_TRUE(h.log.wait_for("[sidecar] Auto-restart failed: " + failed.error(), 2));
    EXPECT_TRUE(h.spawned_pids().empty());

    if (c.no_launcher) h.dir_.write("bin/ferrowatch-sidecar", launcher, true);
    *refuse = false;
    ASSERT_TRUE(h.log.wait_for("[sidecar] Auto-restart succeeded"));
    s = h.snapshot();
    EXPECT_TRUE(s.running);
    EXPECT_TRUE(s.connected);
    EXPECT_EQ(s.last_error, std::nullopt);
    EXPECT_EQ(h.spawned_pids().size(), 1u);
  }
}

// A restart while an automatic restart waits is the one start that follows.
TEST(Supervisor, ARestartMeanwhileTakesThePlaceOfTheAutomaticRestart) {
  SupervisorHarness h("exec sleep 600\n", 4, 300ms);
  std::filesystem::remove(h.dir_.path() / "bin/ferrowatch-sidecar");
  ASSERT_FALSE(h.start().ok());
  h.dir_.write("bin/ferrowatch-sidecar", std::string(kScriptHead) + "exec sleep 600\n", true);
  ASSERT_TRUE(h.run(h.supervisor_->restart_sidecar(nullptr)).ok());
  std::this_thread::sleep_for(600ms);  // the automatic restart would have come by now
  EXPECT_TRUE(h.log.matching("Auto-restart").empty());
  EXPECT_EQ(h.spawned_pids().size(), 1u);
  EXPECT_TRUE(h.snapshot().connected);
}

TEST(Supervisor, StaleOrphanIsTerminatedButALiveChildIsNot) {
  SupervisorHarness h("trap 'exit 0' TERM\nwhile true; do sleep 0.1; done\n");
  const std::string launcher = (h.dir_.path() / "bin/ferrowatch-sidecar").string();
  // An orphan: started in the background by a shell that exits at once, so
  // that its parent becomes process 1.
  auto orphan_run = run_program("/bin/sh", {"-c", "\"$0\" >/dev/null 2>&1 & echo $!", launcher},
                                StreamMode::capture, StreamMode::null);
  ASSERT_TRUE(orphan_run.ok());
  const pid_t orphan = std::stoi(orphan_run->captured_stdout);
  asio::io_context io;
  auto live = spawn_piped_child(io.get_executor(), launcher, {});
  ASSERT_TRUE(live.ok());
  ASSERT_TRUE(eventually([&] {
    auto ps = run_program("ps", {"-o", "ppid=", "-p", std::to_string(orphan)}, StreamMode::capture,
                          StreamMode::null);
    return ps.ok() && std::stoi("0" + ps->captured_stdout.substr(ps->captured_stdout.find_first_not_of(' '))) == 1;
  }));

  ASSERT_TRUE(h.start().ok());
  EXPECT_EQ(h.log.matching("[sidecar] Terminated stale orphan sidecar pid=" + std::to_string(orphan)).size(),
            1u);
  EXPECT_TRUE(h.log.matching("pid=" + std::to_string(live->pid)).empty());
  EXPECT_TRUE(eventually([&] { return ::kill(orphan, 0) != 0; }));
  EXPECT_EQ(::kill(live->pid, 0), 0);
  ::kill(live->pid, SIGTERM);
  ::kill(orphan, SIGKILL);
}

}  // namespace
}  // namespace fw
