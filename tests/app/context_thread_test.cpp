#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/context_thread.hpp"
#include "shell/app_context.hpp"

namespace fw {
namespace {

TEST(ContextThreadTest, BodyRunsOnAThreadWithAnEightMebibyteStackAndIsJoined) {
  std::size_t stack = 0;
  std::thread::id ran_on;
  std::optional<Result<AppContext>> context;
  Result<void> r = run_on_thread_with_stack(CONTEXT_THREAD_STACK_BYTES, [&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    ran_on = std::this_thread::get_id();
    // What start-up runs there: the built-in context is built.
    context.emplace(build_app_context(embedded_page_assets()));
  });
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(CONTEXT_THREAD_STACK_BYTES, 8u * 1024 * 1024);
  EXPECT_GE(stack, CONTEXT_THREAD_STACK_BYTES);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  ASSERT_TRUE(context.has_value()) << "returned before the body ran";
  EXPECT_TRUE(context->ok()) << context->error();
}

TEST(ContextThreadTest, FailuresAreReported) {
  // Stacks no thread can have: past the address space, below the minimum.
  for (const std::size_t stack : {std::size_t{1} << 50, std::size_t{1}}) {
    SCOPED_TRACE(stack);
    bool ran = false;
    Result<void> no_thread = run_on_thread_with_stack(stack, [&] { ran = true; });
    ASSERT_FALSE(no_thread.ok());
    EXPECT_EQ(no_thread.error(), "unable to create thread with 8MiB stack");
    EXPECT_FALSE(ran);
  }

  Result<void> threw = run_on_thread_with_stack(CONTEXT_THREAD_STACK_BYTES, [] { throw std::runtime_error("bad"); });
  ASSERT_FALSE(threw.ok());
  EXPECT_EQ(threw.error(), "bad");
}

}  // namespace
}  // namespace fw
