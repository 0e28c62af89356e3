#include "shell/context_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <thread>

#include "shell/app_context.hpp"

namespace fw {
namespace {

TEST(ContextThreadTest, RunsOnAThreadOfItsOwnWithTheRequestedStackAndJoinsIt) {
  std::size_t stack = 0;
  std::thread::id ran_on;
  std::optional<Result<AppContext>> context;
  const auto ran = run_on_thread_with_stack(CONTEXT_THREAD_STACK_BYTES, [&] {
    ran_on = std::this_thread::get_id();
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &stack);
      pthread_attr_destroy(&attributes);
    }
    context.emplace(build_app_context(embedded_page_assets()));
  });
  ASSERT_TRUE(ran.ok()) << ran.error();
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_GE(stack, std::size_t{8 * 1024 * 1024});
  ASSERT_TRUE(context.has_value()) << "returned before the task ran";
  EXPECT_TRUE(context->ok());
}

TEST(ContextThreadTest, ReportsAThreadThatCannotBeMade) {
  const auto ran = run_on_thread_with_stack(1, [] {});
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error(), "unable to create thread with 1 bytes stack");
}

TEST(ContextThreadTest, ReportsATaskThatThrows) {
  const auto ran = run_on_thread_with_stack(CONTEXT_THREAD_STACK_BYTES, [] { throw std::runtime_error("boom"); });
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error(), "thread ended abnormally: boom");
}

}  // namespace
}  // namespace fw
