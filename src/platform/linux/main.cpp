#include "platform/linux/application.hpp"
#include "runtime/process_hygiene.hpp"

int main() {
  // Before GTK or WebKit opens anything: what is open now is the parent's.
  fw::mark_inherited_descriptors_close_on_exec();
  fw::prepare_process();
  fw::raise_descriptor_limit();
  fw::app_main();
}
