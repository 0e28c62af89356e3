#pragma once
// Small helpers for GLib/GObject code in C++: owners that unref, signal
// connection without C casts at every call site, and main-loop hand-over.

#include <glib-object.h>

#include <functional>
#include <memory>

namespace fw::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

// Connects a plain function (a capture-less lambda converted with unary +)
// to a GObject signal.
template <typename Fn>
gulong connect_signal(gpointer instance, const char* signal, Fn* handler, gpointer data,
                      GConnectFlags flags = static_cast<GConnectFlags>(0)) {
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler), data,
                               nullptr, flags);
}

// Makes the calling thread the main thread: it acquires the default main
// context for the life of the process, so that no other thread can ever
// acquire it (g_main_context_invoke_full would otherwise run a task on the
// calling pool thread while the loop is not running).
void claim_main_context();

// Runs `task` on the main thread: at once when called there, otherwise
// queued with g_main_context_invoke_full (GLib wakes the loop). Safe from
// any thread once claim_main_context has run.
void invoke_on_main(std::function<void()> task);

// Always queues `task` for a later iteration of the main loop, even when
// called on the main thread.
void post_to_main_loop(std::function<void()> task);

// True on the thread that runs the default main context.
bool on_main_thread();

}  // namespace fw::gtk
