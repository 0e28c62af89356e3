#pragma once
// A real supervisor whose daemon is a small shell script next to a
// pretend executable in a temporary folder, on a pool of its own. Commands
// that restart the daemon are run to completion on that pool.

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sidecar/supervisor.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace fw::test_support {

class DaemonFixture {
 public:
  // Without a daemon script the restart fails (nothing runnable is found).
  explicit DaemonFixture(bool with_daemon = true);
  ~DaemonFixture();

  template <class T>
  T run(asio::awaitable<T> aw) {
    // co_spawn's future needs a default-constructible value; Result has none.
    return *asio::co_spawn(pool_, as_optional(std::move(aw)), asio::use_future).get();
  }

  Supervisor& supervisor() { return *supervisor_; }
  SharedSidecarState& state() { return *state_; }
  SidecarState snapshot();
  // How many daemons the supervisor has spawned so far.
  std::size_t spawned() const;

  LogCapture log;

 private:
  template <class T>
  static asio::awaitable<std::optional<T>> as_optional(asio::awaitable<T> aw) {
    co_return co_await std::move(aw);
  }

  TempDir dir_;
  asio::thread_pool pool_{4};
  std::shared_ptr<SharedSidecarState> state_ = std::make_shared<SharedSidecarState>();
  std::shared_ptr<Supervisor> supervisor_;
};

}  // namespace fw::test_support
