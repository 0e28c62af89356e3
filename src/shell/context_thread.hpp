#pragma once
// Start-up builds the built-in context on a thread of its own with a large
// stack and joins it at once.

#include <cstddef>
#include <functional>

#include "util/result.hpp"

namespace fw {

inline constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = 8 * 1024 * 1024;

// Runs `task` on a new thread whose stack is `stack_bytes` and waits for it.
// Fails with "unable to create thread with {N}MiB stack" when the thread
// cannot be made, and with "thread ended abnormally: {what}" when `task`
// throws.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> task);

}  // namespace fw
