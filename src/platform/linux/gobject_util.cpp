/*
 * Each task is boxed on the heap as a std::function and run once by run_task, because
 * G_SOURCE_REMOVE drops its source after one call. delete_task frees the box as the source's
 * destroy notify.
 */
#include "platform/linux/gobject_util.hpp"

#include <utility>

namespace fw::gtk {
namespace {

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

void claim_main_context() { g_main_context_acquire(g_main_context_default()); }

void invoke_on_main(std::function<void()> task) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task, new Task(std::move(task)),
                             delete_task);
}

void post_to_main_loop(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task(std::move(task)), delete_task);
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()) != FALSE; }

}  // namespace fw::gtk
