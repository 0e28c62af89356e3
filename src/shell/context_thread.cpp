#include "shell/context_thread.hpp"

#include <pthread.h>

#include <exception>
#include <string>

namespace fw {
namespace {

struct ThreadJob {
  std::function<void()> task;
  std::exception_ptr failure;
};

void* run_thread_job(void* raw) {
  auto* job = static_cast<ThreadJob*>(raw);
  try {
    job->task();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

std::string describe_stack(std::size_t bytes) {
  constexpr std::size_t MIB = 1024 * 1024;
  return bytes % MIB == 0 ? std::to_string(bytes / MIB) + "MiB" : std::to_string(bytes) + " bytes";
}

std::string describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> task) {
  ThreadJob job{std::move(task), nullptr};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return fail("unable to create thread with " + describe_stack(stack_bytes) + " stack");
  }
  pthread_t thread{};
  const bool created = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&thread, &attributes, run_thread_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!created) return fail("unable to create thread with " + describe_stack(stack_bytes) + " stack");
  pthread_join(thread, nullptr);
  if (job.failure) return fail("thread ended abnormally: " + describe(job.failure));
  return success();
}

}  // namespace fw
