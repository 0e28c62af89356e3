#pragma once
// Captures the application's log lines for the life of the object.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace fw::test_support {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  // Lines that contain `needle`.
  std::vector<std::string> matching(std::string_view needle) const;
  // Waits (up to `timeout`) until at least `count` lines contain `needle`.
  bool wait_for(std::string_view needle, std::size_t count = 1,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  std::vector<std::string> lines_;
};

// Polls `condition` until it holds or `timeout` passes. Every caller waits
// for something that must happen, so the deadline only bounds a failure: it
// is long enough for a sanitizer build on a loaded machine.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace fw::test_support
