#pragma once
// A monotonic clock of virtual time for the window tracker loop: a wait
// moves the time to its deadline at once, and a wait past the horizon ends
// the loop by throwing LoopStopped out of it.

#include <chrono>

#include "app/monotonic_clock.hpp"

namespace fw::test_support {

struct LoopStopped {};

class FakeMonotonicClock final : public MonotonicClock {
 public:
  using Dur = std::chrono::microseconds;

  explicit FakeMonotonicClock(Dur horizon) : horizon_(horizon) {}

  time_point now() override { return now_; }
  asio::awaitable<void> wait_until(time_point deadline) override {
    if (deadline - start_ > horizon_) throw LoopStopped{};
    if (deadline > now_) now_ = deadline;
    co_return;
  }

  void advance(Dur d) { now_ += d; }
  Dur elapsed() const { return std::chrono::duration_cast<Dur>(now_ - start_); }

 private:
  // An arbitrary, non-zero start: the loop must not assume the epoch.
  time_point start_ = time_point(std::chrono::hours(1000));
  time_point now_ = start_;
  Dur horizon_;
};

}  // namespace fw::test_support
