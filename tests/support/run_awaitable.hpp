#pragma once
// Runs one coroutine to completion on an io_context of its own.

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include <optional>
#include <utility>

namespace fw::test_support {

namespace detail {
// co_spawn's future needs a default-constructible value; Result has none.
template <class T>
asio::awaitable<std::optional<T>> as_optional(asio::awaitable<T> aw) {
  co_return co_await std::move(aw);
}
}  // namespace detail

template <class T>
T run_awaitable(asio::awaitable<T> aw) {
  asio::io_context io;
  auto done = asio::co_spawn(io, detail::as_optional(std::move(aw)), asio::use_future);
  io.run();
  return *done.get();
}

}  // namespace fw::test_support
