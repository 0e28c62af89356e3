// The whole application against what a hostile or careless local program
// hands it: a flood of connections on its single-instance socket under the
// desktop's usual descriptor limit, and a descriptor its parent left open.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform_support/app_sandbox.hpp"
#include "platform_support/x_windows.hpp"
#include "support/child_servers.hpp"
#include "support/log_capture.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Run in each detail page: the keys of get_status through the real bridge.
constexpr const char* status_script = R"(
const status = await window.webkit.messageHandlers.ferrowatch.postMessage({cmd: 'get_status', args: {}});
return Object.keys(JSON.parse(status));
)";

constexpr const char* status_keys = R"(["running","authenticated","paused","active_runs","error"])";

// Where each of the process's descriptors leads.
std::vector<std::string> descriptor_targets(pid_t pid) {
  std::vector<std::string> targets;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code link_error;
    targets.push_back(fs::read_symlink(it->path(), link_error).string());
  }
  return targets;
}

// The process's descriptors, less those that come and go on their own
// while it runs: WebKit's memory pressure monitor opens files under /proc
// and /sys some seconds after start-up, and shared memory (memfd) is made
// and dropped as pages draw.
std::size_t descriptor_count(pid_t pid) {
  std::size_t count = 0;
  for (const std::string& target : descriptor_targets(pid)) {
    const bool own_pace =
        target.rfind("/proc/", 0) == 0 || target.rfind("/sys/", 0) == 0 || target.rfind("/memfd:", 0) == 0;
    if (!own_pace) ++count;
  }
  return count;
}

// Every process below `root`, with its command name.
std::map<pid_t, std::string> descendants(pid_t root) {
  std::map<pid_t, std::pair<pid_t, std::string>> table;  // pid -> (parent, name)
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string text;
    std::getline(in, text);
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    if (rest >> state >> parent) table[std::stoi(name)] = {parent, text.substr(open + 1, close - open - 1)};
  }
  std::map<pid_t, std::string> found;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, row] : table) {
      if ((row.first == root || found.count(row.first) != 0) && found.emplace(pid, row.second).second) grew = true;
    }
  }
  return found;
}

// Connects `per_thread` times from each of `threads` threads as fast as the
// socket takes them, never sending a byte; each thread keeps its `held`
// newest connections open. How many connects succeeded.
int flood(const fs::path& socket_path, int threads, int per_thread, std::size_t held) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.string().size() + 1);
  std::atomic<int> connected{0};
  std::vector<std::future<void>> workers;
  for (int t = 0; t < threads; ++t) {
    workers.push_back(std::async(std::launch::async, [&] {
      std::deque<int> open;
      for (int i = 0; i < per_thread; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        // A stalled instance ends the connect here instead of the test.
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
          ::close(fd);
          continue;
        }
        ++connected;
        open.push_back(fd);
        if (open.size() > held) {
          ::close(open.front());
          open.pop_front();
        }
      }
      for (int fd : open) ::close(fd);
    }));
  }
  for (auto& w : workers) w.get();
  return connected;
}

class AppDescriptorsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
    ASSERT_TRUE(bus_.ok()) << bus_.error();
    sandbox_.dir().write("status.js", status_script);
  }

  std::unique_ptr<test::AppProcess> launch(const test::LaunchOptions& options = {}) const {
    return sandbox_.launch({{"DISPLAY", xvfb_.display()},
                            {"DBUS_SESSION_BUS_ADDRESS", bus_.report()},
                            {"FERROWATCH_TEST_SCRIPT", (sandbox_.root() / "status.js").string()}},
                           options);
  }

  // The status keys each detail page has reported so far.
  static std::vector<json> detail_reports(test::AppProcess& app) {
    std::vector<json> reports;
    const std::string prefix = "[test-script] detail ";
    for (const std::string& line : app.stdout_lines()) {
      if (line.rfind(prefix, 0) == 0) reports.push_back(json::parse(line.substr(prefix.size())));
    }
    return reports;
  }

  test::XvfbServer xvfb_{"1600x1200x24"};
  test::DbusDaemon bus_;
  test::AppSandbox sandbox_;
};

TEST_F(AppDescriptorsTest, AConnectFloodUnderTheDesktopLimitLeavesTheAppServingItsNextLaunch) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max < 4096) GTEST_SKIP() << "the hard descriptor limit is " << limit.rlim_max;
  auto app = launch({{"prlimit", "--nofile=1024:" + std::to_string(limit.rlim_max), "--"}, {}});
  ASSERT_TRUE(app->started());
  ASSERT_TRUE(test_support::eventually([&] { return detail_reports(*app).size() == 1; }, 45s))
      << testing::PrintToString(app->stderr_lines());
  EXPECT_EQ(detail_reports(*app).front(), json::parse(status_keys));
  ASSERT_TRUE(app->wait_for_stderr("[sidecar] Spawned successfully (pid: "));
  std::optional<test::XTopLevel> detail;
  ASSERT_TRUE(test_support::eventually([&] {
    detail = test::find_app_window(960, 680);
    return detail && detail->mapped;
  }));
  const std::size_t before = descriptor_count(app->pid());

  // Four times the limit the application was started with, from eight
  // clients at once that keep twice that many connections open. The test
  // holds them under its own hard limit.
  rlimit raised = limit;
  raised.rlim_cur = limit.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
  const int connected = flood(sandbox_.root() / "runtime/ferrowatch/instance.sock", 8, 500, 256);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  EXPECT_GT(connected, 0);
  ASSERT_TRUE(app->running()) << testing::PrintToString(app->stderr_lines());
  // Every connection the flood left pending ends at its deadline.
  EXPECT_TRUE(test_support::eventually([&] { return descriptor_count(app->pid()) <= before; }, 30s))
      << descriptor_count(app->pid()) << " descriptors open, " << before << " before the flood";

  // A real launch reopens the closed detail window, whose page is answered.
  test::request_close(detail->id);
  ASSERT_TRUE(test_support::eventually([&] { return !test::find_app_window(960, 680).has_value(); }));
  EXPECT_EQ(launch()->wait_exit(), 0);
  ASSERT_TRUE(test_support::eventually([&] { return detail_reports(*app).size() == 2; }, 45s))
      << testing::PrintToString(app->stderr_lines());
  EXPECT_EQ(detail_reports(*app).back(), json::parse(status_keys));
  EXPECT_TRUE(app->running());
  for (const std::string& line : app->stderr_lines()) EXPECT_EQ(line.find("Too many open files"), std::string::npos);
}

TEST_F(AppDescriptorsTest, ConnectsUpToAFullDescriptorTablePauseTheWatchInsteadOfEndingTheApp) {
  auto app = launch();
  ASSERT_TRUE(app->started());
  ASSERT_TRUE(test_support::eventually([&] { return detail_reports(*app).size() == 1; }, 45s))
      << testing::PrintToString(app->stderr_lines());
  ASSERT_TRUE(app->wait_for_stderr("[sidecar] Spawned successfully (pid: "));

  // Room for twelve more descriptors, and connections that stay open until
  // the instance drops them: the table fills with pending launches.
  rlimit limit{};
  ASSERT_EQ(::prlimit(app->pid(), RLIMIT_NOFILE, nullptr, &limit), 0);
  rlimit tight = limit;
  tight.rlim_cur = descriptor_targets(app->pid()).size() + 12;
  ASSERT_EQ(::prlimit(app->pid(), RLIMIT_NOFILE, &tight, nullptr), 0);
  const std::string socket_path = (sandbox_.root() / "runtime/ferrowatch/instance.sock").string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  std::vector<int> held;
  for (int i = 0; i < 400; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A full queue turns the connect away soon, so the 400 take seconds.
    timeval tv{0, 20000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      held.push_back(fd);
    } else {
      ::close(fd);
    }
  }
  EXPECT_FALSE(held.empty());
  ASSERT_TRUE(app->running()) << testing::PrintToString(app->stderr_lines());
  for (int fd : held) ::close(fd);

  // Under the same limit the watch goes on: the next launch is answered.
  EXPECT_EQ(launch()->wait_exit(), 0);
  EXPECT_TRUE(app->running()) << testing::PrintToString(app->stderr_lines());
  for (const std::string& line : app->stderr_lines()) EXPECT_EQ(line.find("Too many open files"), std::string::npos);
}

TEST_F(AppDescriptorsTest, AnInstanceFolderThatCannotServeEndsTheAppNamingTheCause) {
  struct Case {
    const char* name;
    std::string runtime;  // XDG_RUNTIME_DIR
    std::string line;     // on standard error
  };
  const fs::path broken = sandbox_.root() / "broken";
  fs::create_directories(broken / "ferrowatch/instance.sock");
  fs::permissions(broken, fs::perms::owner_all, fs::perm_options::replace);
  fs::permissions(broken / "ferrowatch", fs::perms::owner_all, fs::perm_options::replace);
  const std::vector<Case> cases = {
      {"a missing runtime folder", (sandbox_.root() / "gone").string(),
       "[ferrowatch] The runtime folder " + (sandbox_.root() / "gone").string() + " does not exist (XDG_RUNTIME_DIR)"},
      {"a folder where the socket belongs", broken.string(),
       "[ferrowatch] " + (broken / "ferrowatch/instance.sock").string() + " is a folder, not the instance's socket"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = sandbox_.launch({{"XDG_RUNTIME_DIR", c.runtime}});
    EXPECT_EQ(app->wait_exit(), 1);
    app->wait_for_stderr("[ferrowatch] ", 30s);
    EXPECT_EQ(app->stderr_lines(), std::vector<std::string>{c.line});
  }
}

TEST_F(AppDescriptorsTest, WebKitsProcessesHoldNoDescriptorTheAppsParentLeftOpen) {
  const fs::path marker = sandbox_.root() / "left-open-by-the-parent";
  sandbox_.dir().write(marker.filename().string(), "");
  const int fd = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto app = launch({{}, {{fd, 200}}});
  ::close(fd);
  ASSERT_TRUE(app->started());
  ASSERT_TRUE(test_support::eventually([&] { return detail_reports(*app).size() == 1; }, 45s))
      << testing::PrintToString(app->stderr_lines());
  ASSERT_TRUE(app->wait_for_stderr("[sidecar] Spawned successfully (pid: "));

  // The application got it, so there was something to inherit.
  const std::vector<std::string> own = descriptor_targets(app->pid());
  ASSERT_EQ(std::count(own.begin(), own.end(), marker.string()), 1);
  const std::map<pid_t, std::string> below = descendants(app->pid());
  std::vector<std::string> names;
  for (const auto& [pid, name] : below) {
    names.push_back(name);
    const std::vector<std::string> targets = descriptor_targets(pid);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), marker.string()), 0)
        << name << " (" << pid << ") holds " << marker;
  }
  // /proc cuts command names at 15 characters.
  for (const char* webkit : {"WebKitWebProces", "WebKitNetworkPr"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), webkit), names.end()) << testing::PrintToString(names);
  }
}

}  // namespace
}  // namespace fw
