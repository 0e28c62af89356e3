#pragma once
// A monotonic clock the window tracker can wait on. On Linux
// std::chrono::steady_clock is CLOCK_MONOTONIC, which stands still while the
// machine is suspended. Tests hand in a clock that advances virtual time.

#include <chrono>

#include <asio.hpp>

namespace fw {

class MonotonicClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~MonotonicClock() = default;
  virtual time_point now() = 0;
  // Completes at `deadline`; at once (through the executor) when it has passed.
  virtual asio::awaitable<void> wait_until(time_point deadline) = 0;
};

class SteadyMonotonicClock final : public MonotonicClock {
 public:
  time_point now() override;
  asio::awaitable<void> wait_until(time_point deadline) override;
};

}  // namespace fw
