#pragma once
// RFC 3339 date-times, as the application stamps its "windowFocus"
// notifications ("2025-05-01T08:09:10.250+00:00"), to and from milliseconds
// since the Unix epoch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw::daemon {

// Accepts "T" or "t" (or a blank) between date and time, any number of
// fraction digits (truncated to milliseconds), and "Z" or a "+hh:mm" /
// "-hh:mm" offset. None for anything else, an impossible date included.
std::optional<std::int64_t> parse_rfc3339_ms(std::string_view text);

// The form the application writes: UTC, "+00:00", a fraction only when the
// milliseconds are not zero.
std::string format_rfc3339_ms(std::int64_t ms);

}  // namespace fw::daemon
