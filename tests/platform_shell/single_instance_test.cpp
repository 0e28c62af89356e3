#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtk_test_session.hpp"
#include "platform/linux/single_instance.hpp"
#include "single_instance_fixture.hpp"
#include "support/scoped_env.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;

// A connection to the running instance's socket, as a later launch makes
// it; its answer waits at most `answer_wait`.
int connect_to_instance(const fs::path& folder, std::chrono::seconds answer_wait = 30s) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / "instance.sock").string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  timeval tv{};
  tv.tv_sec = answer_wait.count();
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// Everything the instance answers until it closes the connection.
std::string answer_of(int fd) {
  std::string answer;
  char buffer[64];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  return answer;
}

using test::SingleInstanceTest;

TEST_F(SingleInstanceTest, LaterLaunchesAskTheFirstToReopenAndCarryTheStartupId) {
  Result<gtk::InstanceClaim> first = gtk::claim_single_instance(dir_.path(), "");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first.value().primary);
  std::vector<std::string> reopened;
  first.value().primary->listen([&](std::string id) { reopened.push_back(std::move(id)); });

  for (const std::string id : {"launcher-42_TIME123", ""}) {
    // The later launch: "" when it told the first one, else what went wrong.
    auto later = std::async(std::launch::async, [&]() -> std::string {
      Result<gtk::InstanceClaim> claim = gtk::claim_single_instance(dir_.path(), id);
      if (!claim.ok()) return claim.error();
      return claim.value().primary ? "became the instance" : "";
    });
    ASSERT_TRUE(test::pump_until([&] { return later.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(later.get(), "");
  }
  EXPECT_EQ(reopened, (std::vector<std::string>{"launcher-42_TIME123", ""}));

  // Once the first instance has gone, the next launch is the instance, even
  // though a socket file of the old one was left behind.
  first.value().primary.reset();
  dir_.write("instance.sock", "");
  Result<gtk::InstanceClaim> next = gtk::claim_single_instance(dir_.path(), "");
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_TRUE(next.value().primary);
}

TEST_F(SingleInstanceTest, ALineTrickledInLeavesTheMainLoopServing) {
  Result<gtk::InstanceClaim> first = gtk::claim_single_instance(dir_.path(), "");
  ASSERT_TRUE(first.ok()) << first.error();
  std::vector<std::string> reopened;
  first.value().primary->listen([&](std::string id) { reopened.push_back(std::move(id)); }, 10min);

  const int fd = connect_to_instance(dir_.path());
  ASSERT_GE(fd, 0);
  const std::string line = "reopen trickled-id\n";
  std::atomic<std::size_t> sent{0};
  std::atomic<std::size_t> seen_by_main_loop{0};
  auto client = std::async(std::launch::async, [&] {
    for (std::size_t i = 0; i < line.size(); ++i) {
      // Each byte only once the main loop has run since the one before.
      const auto give_up = std::chrono::steady_clock::now() + 30s;
      while (seen_by_main_loop < i && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
      if (::send(fd, &line[i], 1, MSG_NOSIGNAL) != 1) return "send failed after " + std::to_string(i) + " bytes";
      sent = i + 1;
    }
    return answer_of(fd);
  });
  EXPECT_TRUE(test::pump_until([&] {
    seen_by_main_loop = sent.load();
    return client.wait_for(0s) == std::future_status::ready;
  }, 60s));
  EXPECT_EQ(client.get(), "ok\n");
  EXPECT_EQ(reopened, std::vector<std::string>{"trickled-id"});
  ::close(fd);
}

TEST_F(SingleInstanceTest, ALineWithoutItsLineFeedIsDroppedUnanswered) {
  Result<gtk::InstanceClaim> first = gtk::claim_single_instance(dir_.path(), "");
  ASSERT_TRUE(first.ok()) << first.error();
  std::vector<std::string> reopened;
  first.value().primary->listen([&](std::string id) { reopened.push_back(std::move(id)); }, 300ms);

  struct Case {
    const char* name;
    bool end_stream;  // the client ends its side after the partial line
  };
  for (const Case& c : {Case{"kept open until the deadline", false}, Case{"ended before a line feed", true}}) {
    SCOPED_TRACE(c.name);
    const int fd = connect_to_instance(dir_.path());
    ASSERT_GE(fd, 0);
    // Whether the instance closed the connection (the read ends) without a
    // byte of answer, rather than the read's own time-out passing.
    auto client = std::async(std::launch::async, [&] {
      if (::send(fd, "reopen partial", 14, MSG_NOSIGNAL) != 14) return false;
      if (c.end_stream) ::shutdown(fd, SHUT_WR);
      char byte = 0;
      return ::recv(fd, &byte, 1, 0) == 0;
    });
    ASSERT_TRUE(test::pump_until([&] { return client.wait_for(0s) == std::future_status::ready; }, 60s));
    EXPECT_TRUE(client.get());
    EXPECT_TRUE(reopened.empty());
    ::close(fd);
  }

  // The instance goes on answering the next launch.
  auto later = std::async(std::launch::async, [&] { return gtk::claim_single_instance(dir_.path(), "next").ok(); });
  ASSERT_TRUE(test::pump_until([&] { return later.wait_for(0s) == std::future_status::ready; }));
  EXPECT_TRUE(later.get());
  EXPECT_EQ(reopened, std::vector<std::string>{"next"});
}

TEST_F(SingleInstanceTest, OnlyTheWordReopenAloneOrBeforeABlankAsksForAReopen) {
  Result<gtk::InstanceClaim> first = gtk::claim_single_instance(dir_.path(), "");
  ASSERT_TRUE(first.ok()) << first.error();
  std::vector<std::string> reopened;
  first.value().primary->listen([&](std::string id) { reopened.push_back(std::move(id)); }, 300ms);

  struct Case {
    std::string line;
    std::optional<std::string> startup_id;  // none: dropped unanswered
  };
  const std::vector<Case> cases = {
      {"reopen\n", ""},
      {"reopen \n", ""},
      {"reopen launcher-7_TIME9\n", "launcher-7_TIME9"},
      {"reopen\tlauncher-7\n", "launcher-7"},
      {"reopen two words\n", "two words"},
      {"reopenXYZ\n", std::nullopt},
      {"reopen-now\n", std::nullopt},
      {"Reopen\n", std::nullopt},
      {" reopen\n", std::nullopt},
      {"reope\n", std::nullopt},
      {"\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    reopened.clear();
    const int fd = connect_to_instance(dir_.path());
    ASSERT_GE(fd, 0);
    auto client = std::async(std::launch::async, [&] {
      if (::send(fd, c.line.data(), c.line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(c.line.size())) {
        return std::string("send failed");
      }
      return answer_of(fd);
    });
    ASSERT_TRUE(test::pump_until([&] { return client.wait_for(0s) == std::future_status::ready; }, 60s));
    EXPECT_EQ(client.get(), c.startup_id ? "ok\n" : "");
    EXPECT_EQ(reopened, c.startup_id ? std::vector<std::string>{*c.startup_id} : std::vector<std::string>{});
    ::close(fd);
  }
}

TEST_F(SingleInstanceTest, ConnectionsPastTheBoundAreClosedAtOnceAndTheNextLaunchIsServed) {
  Result<gtk::InstanceClaim> first = gtk::claim_single_instance(dir_.path(), "");
  ASSERT_TRUE(first.ok()) << first.error();
  std::vector<std::string> reopened;
  // Held connections stay pending for the whole test unless closed.
  first.value().primary->listen([&](std::string id) { reopened.push_back(std::move(id)); }, 10min);

  // From another thread: connects queue up until the main loop accepts them.
  std::vector<int> held(gtk::PrimaryInstance::max_pending_clients, -1);
  auto flood = std::async(std::launch::async, [&] {
    for (int& fd : held) fd = connect_to_instance(dir_.path());
    // Accepted after every held one: past the bound, even with a whole line.
    const int extra = connect_to_instance(dir_.path());
    if (extra < 0) return std::string("no connection");
    ::send(extra, "reopen past-the-bound\n", 22, MSG_NOSIGNAL);
    std::string answer = answer_of(extra);
    ::close(extra);
    return answer.empty() ? std::string("closed unanswered") : "answered " + answer;
  });
  ASSERT_TRUE(test::pump_until([&] { return flood.wait_for(0s) == std::future_status::ready; }, 60s));
  EXPECT_EQ(flood.get(), "closed unanswered");
  EXPECT_TRUE(reopened.empty());
  for (int fd : held) {
    ASSERT_GE(fd, 0);
    char byte = 0;
    EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), -1) << "a held connection was closed";
  }

  // A launch now is turned away until a held connection ends; it tries
  // again and is served.
  auto later = std::async(std::launch::async, [&] { return gtk::claim_single_instance(dir_.path(), "after").ok(); });
  ::close(held.back());
  held.pop_back();
  ASSERT_TRUE(test::pump_until([&] { return later.wait_for(0s) == std::future_status::ready; }));
  EXPECT_TRUE(later.get());
  EXPECT_EQ(reopened, std::vector<std::string>{"after"});
  for (int fd : held) ::close(fd);
}

TEST_F(SingleInstanceTest, AnAcceptOutOfDescriptorsPausesTheWatchUntilDescriptorsAreFree) {
  Result<gtk::InstanceClaim> first = gtk::claim_single_instance(dir_.path(), "");
  ASSERT_TRUE(first.ok()) << first.error();
  gtk::PrimaryInstance& instance = *first.value().primary;
  std::vector<std::string> reopened;
  instance.listen([&](std::string id) { reopened.push_back(std::move(id)); });

  const int fd = connect_to_instance(dir_.path());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::send(fd, "reopen limited\n", 15, MSG_NOSIGNAL), 15);
  // No descriptor can be made while the limit is the lowest free number.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const bool paused = test::pump_until([&] { return !instance.accepting(); }, 10s);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_TRUE(paused);
  EXPECT_TRUE(reopened.empty());

  // The queued connection is served once the pause is over.
  auto client = std::async(std::launch::async, [&] { return answer_of(fd); });
  ASSERT_TRUE(test::pump_until([&] { return client.wait_for(0s) == std::future_status::ready; }, 60s));
  EXPECT_EQ(client.get(), "ok\n");
  EXPECT_EQ(reopened, std::vector<std::string>{"limited"});
  EXPECT_TRUE(instance.accepting());
  ::close(fd);
}

TEST_F(SingleInstanceTest, TheFolderMustBePrivateToTheUser) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string restore = saved != nullptr ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);

  Result<fs::path> made = gtk::instance_folder();
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(made.value(), dir_.path() / "ferrowatch");
  struct stat st {};
  ASSERT_EQ(::stat(made.value().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ::chmod(made.value().c_str(), 0755);
  Result<fs::path> shared = gtk::instance_folder();
  ASSERT_FALSE(shared.ok());
  EXPECT_EQ(shared.error(), "Not a private folder of this user: " + made.value().string());

  if (saved != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheFolderIsAPrivateOneInTheUsersCache) {
  const fs::path home = dir_.path() / "home";
  fs::create_directories(home);
  struct Case {
    const char* name;
    std::optional<std::string> runtime;  // XDG_RUNTIME_DIR
    std::optional<std::string> cache;    // XDG_CACHE_HOME
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {"neither set", std::nullopt, std::nullopt, home / ".cache/ferrowatch"},
      {"a relative runtime folder counts as none", "run/user", std::nullopt, home / ".cache/ferrowatch"},
      {"the cache folder set", std::nullopt, (dir_.path() / "cache").string(), dir_.path() / "cache/ferrowatch"},
      {"a relative cache folder counts as none", std::nullopt, "cache", home / ".cache/ferrowatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScopedEnv home_env("HOME", home.string());
    test_support::ScopedEnv runtime_env("XDG_RUNTIME_DIR", c.runtime);
    test_support::ScopedEnv cache_env("XDG_CACHE_HOME", c.cache);
    Result<fs::path> folder = gtk::instance_folder();
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(folder.value(), c.expected);
    // Every folder made on the way is the user's alone, so no one else can
    // have made one of them first.
    for (fs::path at = c.expected; at != dir_.path() && at != home; at = at.parent_path()) {
      struct stat st {};
      ASSERT_EQ(::lstat(at.c_str(), &st), 0) << at;
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << at;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << at;
    }
    // The folder serves: the first launch becomes the instance there.
    Result<gtk::InstanceClaim> claim = gtk::claim_single_instance(folder.value(), "");
    ASSERT_TRUE(claim.ok()) << claim.error();
    EXPECT_TRUE(claim.value().primary);
    claim.value().primary.reset();
    fs::remove_all(home / ".cache");
    fs::remove_all(dir_.path() / "cache");
  }
}

TEST_F(SingleInstanceTest, WhatKeepsTheInstanceFromStartingIsNamed) {
  struct Case {
    const char* name;
    // Given the runtime folder to use, makes the obstacle; the message expected.
    std::function<std::string(const fs::path& runtime)> obstacle;
    bool held = false;  // another instance holds the lock
  };
  const std::vector<Case> cases = {
      {"the runtime folder is missing",
       [](const fs::path& runtime) {
         fs::remove(runtime);
         return "The runtime folder " + runtime.string() + " does not exist (XDG_RUNTIME_DIR)";
       }},
      {"a folder where the socket belongs",
       [](const fs::path& runtime) {
         fs::create_directories(runtime / "ferrowatch/instance.sock");
         ::chmod((runtime / "ferrowatch").c_str(), 0700);
         return (runtime / "ferrowatch/instance.sock").string() + " is a folder, not the instance's socket";
       }},
      {"a folder where the running instance's socket belongs",
       [](const fs::path& runtime) {
         fs::remove(runtime / "ferrowatch/instance.sock");
         fs::create_directory(runtime / "ferrowatch/instance.sock");
         return (runtime / "ferrowatch/instance.sock").string() + " is a folder, not the instance's socket";
       },
       true},
      {"a socket path longer than a socket name allows",
       [](const fs::path& runtime) {
         const fs::path deep = runtime / std::string(100, 'd');
         fs::create_directory(deep);
         ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
         return (deep / "ferrowatch/instance.sock").string() + " is longer than a socket name allows (107 bytes)";
       }},
      {"a FIFO where the lock belongs",
       [](const fs::path& runtime) {
         fs::create_directory(runtime / "ferrowatch");
         ::chmod((runtime / "ferrowatch").c_str(), 0700);
         ::mkfifo((runtime / "ferrowatch/instance.lock").c_str(), 0600);
         return (runtime / "ferrowatch/instance.lock").string() + " is not a regular file";
       }},
      {"a folder where the lock belongs",
       [](const fs::path& runtime) {
         fs::create_directories(runtime / "ferrowatch/instance.lock");
         ::chmod((runtime / "ferrowatch").c_str(), 0700);
         return (runtime / "ferrowatch/instance.lock").string() + " is not a regular file";
       }},
      {"a symbolic link to a file where the lock belongs",
       [](const fs::path& runtime) {
         fs::create_directory(runtime / "ferrowatch");
         ::chmod((runtime / "ferrowatch").c_str(), 0700);
         std::ofstream(runtime / "elsewhere.lock").put('x');
         fs::create_symlink(runtime / "elsewhere.lock", runtime / "ferrowatch/instance.lock");
         return (runtime / "ferrowatch/instance.lock").string() + " is a symbolic link, not the instance's lock";
       }},
      {"a file where the instance's folder belongs",
       [](const fs::path& runtime) {
         std::ofstream(runtime / "ferrowatch").put('x');
         return (runtime / "ferrowatch").string() + " is a file, not the instance's folder";
       }},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path runtime = dir_.path() / ("run" + std::to_string(++row));
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    test_support::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.string());
    std::optional<Result<gtk::InstanceClaim>> first;
    if (c.held) {
      Result<fs::path> folder = gtk::instance_folder();
      ASSERT_TRUE(folder.ok()) << folder.error();
      first.emplace(gtk::claim_single_instance(folder.value(), ""));
      ASSERT_TRUE(first->ok()) << first->error();
    }
    const std::string expected = c.obstacle(runtime);
    // As the application starts: the folder, then the claim in it.
    Result<fs::path> folder = gtk::instance_folder();
    Result<gtk::InstanceClaim> claim =
        folder.ok() ? gtk::claim_single_instance(folder.value(), "") : Result<gtk::InstanceClaim>(fail(folder.error()));
    ASSERT_FALSE(claim.ok()) << (claim.value().primary ? "became the instance" : "asked an instance to reopen");
    EXPECT_EQ(claim.error(), expected);
  }
}

TEST_F(SingleInstanceTest, ALaterLaunchGivesUpOnAStoppedInstanceAndSaysItDoesNotAnswer) {
  struct Case {
    const char* name;
    bool fill_queue;  // the connect itself has to wait
  };
  for (const Case& c : {Case{"its connection queue full", true}, Case{"its connection queue with room", false}}) {
    SCOPED_TRACE(c.name);
    // A stopped instance: it holds the lock and its socket, and accepts nothing.
    Result<gtk::InstanceClaim> first = gtk::claim_single_instance(dir_.path(), "");
    ASSERT_TRUE(first.ok()) << first.error();
    std::vector<int> queued;
    while (c.fill_queue && queued.size() < 4096) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = (dir_.path() / "instance.sock").string();
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ASSERT_EQ(errno, EAGAIN) << std::strerror(errno);
        ::close(fd);
        break;
      }
      queued.push_back(fd);
    }
    auto later = std::async(std::launch::async, [&]() -> std::string {
      Result<gtk::InstanceClaim> claim = gtk::claim_single_instance(dir_.path(), "stalled");
      if (!claim.ok()) return claim.error();
      return claim.value().primary ? "became the instance" : "answered";
    });
    const bool gave_up = later.wait_for(60s) == std::future_status::ready;
    // Closing the socket ends a connect that would wait for good.
    if (!gave_up) first.value().primary.reset();
    EXPECT_TRUE(gave_up) << "still waiting after 60 s";
    EXPECT_EQ(later.get(), "The running instance does not answer within 5 s");
    for (int fd : queued) ::close(fd);
  }
}

}  // namespace
}  // namespace fw
