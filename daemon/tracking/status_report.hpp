#pragma once
// Today's figures in the application's records. Desktop tracking knows
// which application was in front and for how long, nothing about the work
// done there: no lines, tokens, costs or projects are reported.
//
// - every stretch is one work block and one activity run (tool "desktop");
//   its repository name is "local/<application>", its workspace
//   fingerprint a hash of the application's bundle id;
// - the stretch being counted right now is also the one active stream.

#include <cstdint>
#include <string>
#include <string_view>

#include "tracking/daemon_messages.hpp"
#include "tracking/day_tracker.hpp"

namespace fw::daemon {

struct ReportContext {
  bool authenticated = false;
  std::int64_t generated_at_ms = 0;  // the wall clock when the report is made
};

StatusUpdate build_status_update(const DayTracker& tracker, const ReportContext& context);

// 16 hexadecimal digits (FNV-1a, 64 bits) of the bundle id, or of the
// application's name when it has none.
std::string workspace_fingerprint(const Stretch& stretch);

}  // namespace fw::daemon
