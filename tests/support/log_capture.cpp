/*
 * Installs a log sink that appends each line under the mutex and wakes every waiter, and the
 * destructor installs an empty sink. lines returns a copy taken under the lock, matching filters
 * that copy, and wait_for counts matching lines again on each wakeup.
 */
#include "support/log_capture.hpp"

#include <thread>

#include "util/log.hpp"

namespace fw::test_support {

LogCapture::LogCapture() {
  set_log_sink([this](std::string_view line) {
    {
      std::lock_guard lock(m_);
      lines_.emplace_back(line);
    }
    // The notification comes after the lock is released, so a woken waiter can take the mutex at
    // once.
    cv_.notify_all();
  });
}

LogCapture::~LogCapture() { set_log_sink({}); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(m_);
  return lines_;
}

std::vector<std::string> LogCapture::matching(std::string_view needle) const {
  std::vector<std::string> out;
  for (auto& l : lines()) {
    if (l.find(needle) != std::string::npos) out.push_back(l);
  }
  return out;
}

bool LogCapture::wait_for(std::string_view needle, std::size_t count,
                          std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_);
  return cv_.wait_for(lock, timeout, [&] {
    std::size_t n = 0;
    // A line counts once, however many times it contains `needle`.
    for (auto& l : lines_) n += l.find(needle) != std::string::npos;
    return n >= count;
  });
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition runs at least once, so one that already holds returns at once; otherwise it is
  // polled every 5 ms.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace fw::test_support
