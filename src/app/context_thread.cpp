/*
 * Runs a callable on a new POSIX thread with a chosen stack size and blocks until it finishes. Any
 * exception the callable throws is caught on that thread and returned as a failure text. The job
 * record lives on the caller's stack and the thread is joined before the function returns, so the
 * record outlives the thread.
 */
#include "app/context_thread.hpp"

#include <pthread.h>

#include <exception>
#include <string>

namespace fw {
namespace {

struct ThreadJob {
  const std::function<void()>* body;
  std::string failure;
  bool failed = false;
};

// An exception escaping a thread's entry function would terminate the process, so it is caught
// here and its message recorded.
void* run_job(void* data) {
  auto* job = static_cast<ThreadJob*>(data);
  try {
    (*job->body)();
  } catch (const std::exception& e) {
    job->failed = true;
    job->failure = e.what();
  } catch (...) {
    job->failed = true;
    job->failure = "unknown exception";
  }
  return nullptr;
}

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return fail("unable to create thread with 8MiB stack");
  ThreadJob job{&body, {}, false};
  pthread_t thread;
  const bool created = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                       pthread_create(&thread, &attr, run_job, &job) == 0;
  // The attributes are destroyed whether or not creation succeeded.
  pthread_attr_destroy(&attr);
  if (!created) return fail("unable to create thread with 8MiB stack");
  // Only after the join may the job's failure fields be read.
  pthread_join(thread, nullptr);
  if (job.failed) return fail(job.failure);
  return success();
}

}  // namespace fw
