// Every kind of child the application starts holds its three standard
// streams and nothing else, even when the application has a descriptor open
// without close-on-exec (as GTK, WebKit and a careless parent leave them).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "commands/url_opener.hpp"
#include "runtime/process_hygiene.hpp"
#include "shell/shell_plugin.hpp"
#include "sidecar/supervisor.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::eventually;

// Stands in for the daemon's launcher, the plug-in's program and the URL
// opener alike: notes its pid beside itself, then becomes `sleep`, which
// opens nothing, so whatever it holds it inherited.
constexpr const char* kNotePidThenSleep =
    "#!/bin/sh\n"
    "echo $$ >> \"$(dirname \"$0\")/pids\"\n"
    "exec sleep 600\n";

std::vector<std::string> open_descriptors(pid_t pid) {
  std::vector<std::string> fds;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    fds.push_back(it->path().filename().string());
  }
  std::sort(fds.begin(), fds.end());
  return fds;
}

std::string command_name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

class ChildDescriptors : public testing::Test {
 protected:
  ChildDescriptors() {
    prepare_process();
    dir_.write("bin/ferrowatch-sidecar", kNotePidThenSleep, true);
    SupervisorSettings settings;
    settings.executable_path = launcher().parent_path() / "ferrowatch";
    settings.restart_grace = 10ms;
    // A killed daemon is not started again while the test runs.
    settings.auto_restart_delay = std::chrono::hours(1);
    supervisor_ = Supervisor::create(pool_.get_executor(), std::make_shared<SharedSidecarState>(), settings);
    ShellPluginSettings plugin = built_in_shell_plugin_settings();
    plugin.app_executable = settings.executable_path;
    plugin_ = std::make_unique<ShellPlugin>(plugin);
  }

  ~ChildDescriptors() override {
    pool_.stop();
    pool_.join();
    for (pid_t pid : pids()) ::kill(pid, SIGKILL);
  }

  fs::path launcher() const { return dir_.path() / "bin/ferrowatch-sidecar"; }

  std::vector<pid_t> pids() const {
    std::vector<pid_t> out;
    std::ifstream in(dir_.path() / "bin/pids");
    for (pid_t pid = 0; in >> pid;) out.push_back(pid);
    return out;
  }

  Result<void> run(asio::awaitable<Result<void>> aw) {
    return asio::co_spawn(pool_, std::move(aw), asio::use_future).get();
  }

  test_support::LogCapture log_;
  test_support::TempDir dir_;
  asio::thread_pool pool_{2};
  std::shared_ptr<Supervisor> supervisor_;
  std::unique_ptr<ShellPlugin> plugin_;
};

TEST_F(ChildDescriptors, EveryKindOfChildHoldsOnlyItsThreeStandardStreams) {
  const nlohmann::json program = {{"program", "binaries/ferrowatch-sidecar"}, {"args", nlohmann::json::array()},
                                  {"sidecar", true}};
  struct Kind {
    const char* name;
    std::size_t children;  // started by `start`; the last one is looked at
    bool ends_with_child;  // `start` returns once the child has ended
    std::function<void()> start;
  };
  const std::vector<Kind> kinds = {
      {"the daemon at start", 1, false, [&] { ASSERT_TRUE(run(supervisor_->start_sidecar(nullptr)).ok()); }},
      {"the daemon after a restart", 2, false,
       [&] {
         ASSERT_TRUE(run(supervisor_->start_sidecar(nullptr)).ok());
         ASSERT_TRUE(run(supervisor_->restart_sidecar(nullptr)).ok());
       }},
      {"a program the shell plug-in spawns", 1, false, [&] { ASSERT_TRUE(plugin_->spawn(program, nullptr).ok()); }},
      {"a program the shell plug-in executes", 1, true, [&] { (void)plugin_->execute(program); }},
      {"a helper program (the URL opener)", 1, true,
       [&] { (void)open_with_system_opener({launcher().string()}, "https://example.test/"); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Open without close-on-exec in this process, as the application's
    // libraries and its own parent leave descriptors.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    ASSERT_GT(inheritable, 2);
    const std::size_t before = pids().size();
    auto started = std::async(std::launch::async, kind.start);
    ASSERT_TRUE(eventually([&] { return pids().size() >= before + kind.children; }));
    const pid_t pid = pids()[before + kind.children - 1];
    ASSERT_TRUE(eventually([&] { return command_name(pid) == "sleep"; }));
    // sleep itself opens and closes locale files as it starts; an inherited
    // descriptor stays for good.
    const std::vector<std::string> standard_streams = {"0", "1", "2"};
    std::vector<std::string> held;
    EXPECT_TRUE(eventually([&] { return (held = open_descriptors(pid)) == standard_streams; }))
        << testing::PrintToString(held);
    if (kind.ends_with_child) ::kill(pid, SIGKILL);
    started.get();
    ::close(inheritable);
  }
}

}  // namespace
}  // namespace fw
