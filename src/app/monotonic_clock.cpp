#include "app/monotonic_clock.hpp"

namespace fw {

MonotonicClock::time_point SteadyMonotonicClock::now() { return std::chrono::steady_clock::now(); }

asio::awaitable<void> SteadyMonotonicClock::wait_until(time_point deadline) {
  asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace fw
