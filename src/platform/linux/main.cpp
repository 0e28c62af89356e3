#include "platform/linux/application.hpp"
#include "runtime/process_hygiene.hpp"

int main() {
  fw::prepare_process();
  fw::app_main();
}
