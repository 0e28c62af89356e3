#include "support/state_copy.hpp"
#include "daemon_fixture.hpp"

#include <signal.h>

#include <regex>

#include "runtime/process_hygiene.hpp"

namespace fw::test_support {
namespace {

using namespace std::chrono_literals;

// Reads its input until "stop" or the end of it.
const char* kDaemon =
    "#!/bin/sh\n"
    "while IFS= read -r line; do\n"
    "  case \"$line\" in *'\"stop\"'*) exit 0;; esac\n"
    "done\n";

std::vector<pid_t> spawned_pids(const LogCapture& log) {
  std::vector<pid_t> pids;
  static const std::regex re(R"(Spawned successfully \(pid: (\d+)\))");
  for (const auto& line : log.lines()) {
    std::smatch m;
    if (std::regex_search(line, m, re)) pids.push_back(std::stoi(m[1]));
  }
  return pids;
}

}  // namespace

DaemonFixture::DaemonFixture(bool with_daemon) {
  prepare_process();
  if (with_daemon) dir_.write("bin/ferrowatch-sidecar", kDaemon, true);
  SupervisorSettings settings;
  settings.executable_path = dir_.path() / "bin/ferrowatch";
  // Long enough that a command which did not wait for the restart would
  // answer before the new daemon was spawned.
  settings.restart_grace = 150ms;
  settings.auto_restart_delay = std::chrono::hours(1);
  supervisor_ = Supervisor::create(pool_.get_executor(), state_, settings);
}

DaemonFixture::~DaemonFixture() {
  pool_.stop();
  pool_.join();
  for (pid_t pid : spawned_pids(log)) ::kill(pid, SIGKILL);
}

SidecarState DaemonFixture::snapshot() {
  return run([](std::shared_ptr<SharedSidecarState> s) -> asio::awaitable<SidecarState> {
    auto locked = co_await s->lock();
    co_return copy_without_pipe(*locked);
  }(state_));
}

std::size_t DaemonFixture::spawned() const { return spawned_pids(log).size(); }

}  // namespace fw::test_support
