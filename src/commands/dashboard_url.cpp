#include "commands/command_context.hpp"

// Set by the build (CMake cache variable FERROWATCH_DASHBOARD_URL) for this
// file alone; the page application is built with the same value.
#ifndef FERROWATCH_DASHBOARD_URL
#error "FERROWATCH_DASHBOARD_URL must be defined by the build"
#endif

namespace fw {

const std::string& built_in_dashboard_url() {
  static const std::string url = FERROWATCH_DASHBOARD_URL;
  return url;
}

}  // namespace fw
