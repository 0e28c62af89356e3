#include <cstdlib>

#include "platform/linux/application.hpp"
#include "runtime/process_hygiene.hpp"

int main() {
  // Before GTK or WebKit opens anything: what is open now is the parent's.
  fw::mark_inherited_descriptors_close_on_exec();
  fw::prepare_process();
  fw::raise_descriptor_limit();
  // WebKit's memory pressure monitor is a thread of this process that reads
  // /proc every second, all day; without it each web process checks its own
  // memory use at the engine's own interval. Set while no other thread runs,
  // and a value the user set is kept.
  ::setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
  fw::app_main();
}
