#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace fw {

// UTC date and time as RFC 3339 with the offset written "+00:00" (never
// "Z"). A fraction appears only when the sub-second part is not zero: three
// digits for whole milliseconds, six for whole microseconds, else nine.
std::string format_rfc3339_utc(std::chrono::system_clock::time_point t);

// Wall-clock milliseconds since the Unix epoch; 0 when the clock is before it.
std::uint64_t now_ms();

}  // namespace fw
