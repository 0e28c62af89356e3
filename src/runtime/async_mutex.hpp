#pragma once
// A mutex for coroutines: waiting for it suspends the waiting coroutine and
// never blocks a thread of the pool. Waiters are served in arrival order.

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace fw {

class AsyncMutex {
 public:
  // Held access; the next waiter proceeds when the guard is destroyed,
  // including when the coroutine holding it is dropped.
  class [[nodiscard]] Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* m) : m_(m) {}
    Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        release();
        m_ = std::exchange(o.m_, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }
    bool owns_lock() const { return m_ != nullptr; }
    void release() {
      if (m_) std::exchange(m_, nullptr)->unlock();
    }

   private:
    AsyncMutex* m_ = nullptr;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  asio::awaitable<Guard> lock() {
    if (try_acquire()) co_return Guard(this);
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this](auto handler) { enqueue(std::move(handler)); }, asio::use_awaitable);
    // Ownership was handed to us by unlock().
    co_return Guard(this);
  }

  // Takes the lock only if it is free at once.
  Guard try_lock() { return try_acquire() ? Guard(this) : Guard(); }

 private:
  struct Waiter {
    virtual ~Waiter() = default;
    virtual void resume() = 0;
  };
  template <class Handler>
  struct WaiterImpl final : Waiter {
    explicit WaiterImpl(Handler h) : handler(std::move(h)) {}
    void resume() override {
      auto ex = asio::get_associated_executor(handler);
      asio::post(ex, std::move(handler));
    }
    Handler handler;
  };

  bool try_acquire() {
    std::lock_guard lock(m_);
    if (locked_) return false;
    locked_ = true;
    return true;
  }

  template <class Handler>
  void enqueue(Handler handler) {
    std::unique_lock lock(m_);
    if (!locked_) {
      // Freed between try_acquire and here: take it, but resume through the
      // executor rather than inside the initiation.
      locked_ = true;
      lock.unlock();
      WaiterImpl<Handler>(std::move(handler)).resume();
      return;
    }
    waiters_.push_back(std::make_unique<WaiterImpl<Handler>>(std::move(handler)));
  }

  void unlock() {
    std::unique_ptr<Waiter> next;
    {
      std::lock_guard lock(m_);
      if (waiters_.empty()) {
        locked_ = false;
        return;
      }
      // The lock stays taken: it passes straight to the first waiter.
      next = std::move(waiters_.front());
      waiters_.pop_front();
    }
    next->resume();
  }

  std::mutex m_;  // guards only the fields below, never held across a suspension
  bool locked_ = false;
  std::deque<std::unique_ptr<Waiter>> waiters_;
};

}  // namespace fw
