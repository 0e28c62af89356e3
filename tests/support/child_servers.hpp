#pragma once
// Servers the platform tests start for themselves: an Xvfb on a free display
// and a private D-Bus daemon. Each reports where it listens through a pipe
// (-displayfd, --print-address), so no fixed display number or socket is
// assumed and suites may run in parallel.

#include <sys/types.h>

#include <string>
#include <vector>

namespace fw::test {

class ChildServer {
 public:
  ChildServer() = default;
  ~ChildServer();
  ChildServer(const ChildServer&) = delete;
  ChildServer& operator=(const ChildServer&) = delete;

  bool ok() const { return pid_ > 0 && error_.empty(); }
  const std::string& error() const { return error_; }
  // The first line the server reported, without the line feed.
  const std::string& report() const { return report_; }

 protected:
  // Starts `argv`; the server writes its report to descriptor 3 of its own.
  void start(const std::vector<std::string>& argv);

 private:
  pid_t pid_ = -1;
  std::string error_;
  std::string report_;
};

// Xvfb :N -nolisten tcp; sets DISPLAY=:N for this process.
class XvfbServer : public ChildServer {
 public:
  explicit XvfbServer(const std::string& screen = "640x480x24");
  const std::string& display() const { return display_; }

 private:
  std::string display_;
};

// dbus-daemon --session on a private socket; report() is its address.
class DbusDaemon : public ChildServer {
 public:
  DbusDaemon();
};

// Runs a program found on PATH and waits for it; its exit status, or -1 when
// it could not be started.
int run_program(const std::vector<std::string>& argv);

}  // namespace fw::test
