#pragma once
// The system's URL opener: xdg-open with the address as its one argument,
// its standard streams on /dev/null, waited for.

#include <string>

#include "util/result.hpp"

namespace fw {

struct UrlOpenerSettings {
  // Tests point this at a fixture script.
  std::string program = "/usr/bin/xdg-open";
};

// Runs the opener and blocks until it exits. Fails with the system's text
// when it cannot be started, and with "Launcher {command line} failed with
// {status}" when it ends with any status but 0.
Result<void> open_with_system_opener(const UrlOpenerSettings& settings, const std::string& url);

}  // namespace fw
