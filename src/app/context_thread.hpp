#pragma once
// Start-up builds the built-in context on a thread of its own with a large
// stack, and waits for it at once.

#include <cstddef>
#include <functional>

#include "util/result.hpp"

namespace fw {

inline constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = 8 * 1024 * 1024;

// Runs `body` on a new thread whose stack is `stack_bytes` and joins it.
// Fails with "unable to create thread with 8MiB stack" when no such thread
// can be made; an exception escaping `body` fails with its text.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace fw
