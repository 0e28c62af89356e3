// Leaks memory the way our own code could: with operator new, and with
// GLib's allocator called directly and through g_strdup. Run under
// LeakSanitizer with the suppressions of system libraries, every one of them
// must still be reported (check_own_leaks.py).
#include <glib.h>

#include <cstdio>

namespace {

// Each pointer is dropped on return, so the block is unreachable at exit.
__attribute__((noinline)) void leak_with_new() {
  auto* volatile block = new char[4096];
  block[0] = 1;
}

__attribute__((noinline)) void leak_with_g_malloc() {
  auto* volatile block = static_cast<char*>(g_malloc(2048));
  block[0] = 1;
}

__attribute__((noinline)) void leak_with_g_strdup() {
  gchar* volatile text = g_strdup("a string of our own that nobody frees");
  text[0] = 'A';
}

}  // namespace

int main() {
  leak_with_new();
  leak_with_g_malloc();
  leak_with_g_strdup();
  std::puts("leaked");
  std::fflush(stdout);  // LeakSanitizer ends the process before stdio would
  return 0;
}
