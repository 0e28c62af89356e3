#pragma once

#include "window_tracker/active_window.hpp"
#include "window_tracker/frontmost_source.hpp"

namespace fw {

// Idle from this many seconds without input on.
inline constexpr double idle_threshold_seconds = 300.0;

// Takes one snapshot through `source`. Never fails: a missing application,
// name or bundle identifier each has its fallback, and the idle reading is
// taken once per snapshot, also when no application is in front.
ActiveWindow read_active_window(FrontmostSource& source);

}  // namespace fw
