#pragma once
// The application's executable run as a child of the test, with its own
// environment and both output streams captured line by line.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fw::test {

// How the application is started beyond its environment.
struct LaunchOptions {
  // A program (looked up in PATH) and its arguments that run the
  // application in turn, as prlimit does; empty to run it directly.
  std::vector<std::string> runner;
  // Descriptors of the test handed down open: (the test's, the number the
  // application gets), as a careless parent leaves them.
  std::vector<std::pair<int, int>> inherited;
};

class AppProcess {
 public:
  // Starts `program` with `arguments` and the test's environment plus `env`
  // (overriding).
  AppProcess(const std::string& program, const std::map<std::string, std::string>& env,
             const LaunchOptions& options = {}, const std::vector<std::string>& arguments = {});
  // Kills the child if it still runs.
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Whether the child has not ended yet.
  bool running();
  std::vector<std::string> stderr_lines() const;
  std::vector<std::string> stdout_lines() const;
  // Waits until a line of the stream contains `needle`; that line. The
  // deadlines only bound a failure: a sanitizer build of the application
  // starting WebKit on a loaded machine takes well over half a minute.
  std::optional<std::string> wait_for_stderr(const std::string& needle,
                                             std::chrono::seconds timeout = std::chrono::seconds(120));
  std::optional<std::string> wait_for_stdout(const std::string& needle,
                                             std::chrono::seconds timeout = std::chrono::seconds(120));
  // The exit status once the child has ended (-1: killed by a signal or timed out).
  int wait_exit(std::chrono::seconds timeout = std::chrono::seconds(120));

 private:
  struct Stream {
    int fd = -1;
    std::vector<std::string> lines;
    std::string partial;
    std::thread reader;
  };
  void read_stream(Stream& s);
  std::optional<std::string> wait_for(const Stream& s, const std::string& needle, std::chrono::seconds timeout);

  pid_t pid_ = -1;
  std::optional<int> status_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  Stream out_;
  Stream err_;
};

}  // namespace fw::test
