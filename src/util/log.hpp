#pragma once
// Diagnostics: single lines on standard error, each written with one
// write(2) so that lines from different threads never interleave.

#include <functional>
#include <string_view>

namespace fw {

// Writes `line` followed by a line feed.
void log_line(std::string_view line);

// Tests may capture the lines instead; passing an empty function restores
// standard error. The sink is called from whichever thread logs.
using LogSink = std::function<void(std::string_view)>;
void set_log_sink(LogSink sink);

}  // namespace fw
