#pragma once
// The application's asynchronous runtime: a thread pool that runs C++20
// coroutines. Commands, the daemon's stream readers, the start-up tasks and
// the window tracker all run here; the GTK main loop stays on the main thread.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <cstddef>
#include <string>

namespace fw {

class Runtime {
 public:
  explicit Runtime(std::size_t threads);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::any_io_executor executor() { return pool_.get_executor(); }

  // Stops accepting work and joins the threads; pending tasks are dropped.
  void shutdown();

 private:
  asio::thread_pool pool_;
};

// Starts a task that nobody awaits. co_spawn with `detached` would swallow an
// escaping exception; this logs it instead ("[ferrowatch] Task <what> failed: ...").
void spawn_task(const asio::any_io_executor& ex, asio::awaitable<void> task, std::string what);

}  // namespace fw
