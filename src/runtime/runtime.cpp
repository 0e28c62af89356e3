#include "runtime/runtime.hpp"

#include <asio/co_spawn.hpp>

#include <exception>

#include "util/log.hpp"

namespace fw {

Runtime::Runtime(std::size_t threads) : pool_(threads) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
  pool_.stop();
  pool_.join();
}

void spawn_task(const asio::any_io_executor& ex, asio::awaitable<void> task, std::string what) {
  asio::co_spawn(ex, std::move(task), [what = std::move(what)](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& err) {
      log_line("[ferrowatch] Task " + what + " failed: " + err.what());
    } catch (...) {
      log_line("[ferrowatch] Task " + what + " failed");
    }
  });
}

}  // namespace fw
