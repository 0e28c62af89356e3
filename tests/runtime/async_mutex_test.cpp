#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>

#include <atomic>
#include <future>
#include <memory>
#include <chrono>
#include <string>
#include <vector>

#include "runtime/async_mutex.hpp"

namespace fw {
namespace {

using namespace std::chrono_literals;

TEST(AsyncMutex, WaitersProceedInArrivalOrderOneAtATime) {
  asio::io_context io;
  AsyncMutex mutex;
  std::vector<std::string> trace;
  auto worker = [&](std::string name) -> asio::awaitable<void> {
    auto guard = co_await mutex.lock();
    trace.push_back(name + "+");
    asio::steady_timer t(io, 1ms);
    co_await t.async_wait(asio::use_awaitable);  // suspended while holding
    trace.push_back(name + "-");
  };
  for (auto n : {"a", "b", "c"}) asio::co_spawn(io, worker(n), asio::detached);
  io.run();
  EXPECT_EQ(trace, (std::vector<std::string>{"a+", "a-", "b+", "b-", "c+", "c-"}));
  EXPECT_TRUE(mutex.try_lock().owns_lock());
}

// On a pool of one thread, a waiter must not occupy that thread: other work
// (here the holder's own timer and an unrelated task) still runs.
TEST(AsyncMutex, WaitingNeverBlocksThePoolThread) {
  asio::thread_pool pool(1);
  AsyncMutex mutex;
  std::atomic<int> unrelated_ran{0};

  auto holder_locked = std::make_shared<std::promise<void>>();
  auto holder = [&]() -> asio::awaitable<void> {
    auto guard = co_await mutex.lock();
    holder_locked->set_value();
    asio::steady_timer t(pool.get_executor(), 50ms);
    co_await t.async_wait(asio::use_awaitable);
  };
  auto waiter = [&]() -> asio::awaitable<int> {
    auto guard = co_await mutex.lock();
    co_return unrelated_ran.load();
  };
  asio::co_spawn(pool, holder(), asio::detached);
  holder_locked->get_future().wait();
  auto waited = asio::co_spawn(pool, waiter(), asio::use_future);
  asio::post(pool, [&] { unrelated_ran = 1; });
  EXPECT_EQ(waited.get(), 1);  // the unrelated task ran while the waiter waited
  pool.join();
}

TEST(AsyncMutex, DroppedHolderReleasesTheLock) {
  AsyncMutex mutex;
  {
    asio::io_context io;
    auto holder = [&]() -> asio::awaitable<void> {
      auto guard = co_await mutex.lock();
      asio::steady_timer t(io, std::chrono::hours(1));
      co_await t.async_wait(asio::use_awaitable);
    };
    asio::co_spawn(io, holder(), asio::detached);
    io.run_one();  // holder takes the lock and parks on its timer
    EXPECT_FALSE(mutex.try_lock().owns_lock());
  }  // io_context destroyed: the suspended holder is dropped with its guard
  EXPECT_TRUE(mutex.try_lock().owns_lock());
}

TEST(AsyncMutex, ManyTasksOnManyThreadsNeverOverlap) {
  asio::thread_pool pool(8);
  AsyncMutex mutex;
  int inside = 0, max_inside = 0, total = 0;
  auto task = [&]() -> asio::awaitable<void> {
    for (int i = 0; i < 200; ++i) {
      auto guard = co_await mutex.lock();
      max_inside = std::max(max_inside, ++inside);
      ++total;
      --inside;
    }
  };
  for (int i = 0; i < 16; ++i) asio::co_spawn(pool, task(), asio::detached);
  pool.join();
  EXPECT_EQ(total, 16 * 200);
  EXPECT_EQ(max_inside, 1);
}

}  // namespace
}  // namespace fw
