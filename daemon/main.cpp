// ferrowatch-sidecar: the desktop tracking daemon, started by the
// application with its three standard streams piped.

#include "runtime/process_hygiene.hpp"
#include "tracking/daemon_loop.hpp"

int main() {
  fw::prepare_process();
  return fw::daemon::run_daemon(fw::daemon::DaemonOptions{});
}
