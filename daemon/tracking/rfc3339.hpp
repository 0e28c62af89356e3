#pragma once
// RFC 3339 date-times, as the application stamps its "windowFocus"
// notifications ("2025-05-01T08:09:10.250+00:00"), to and from milliseconds
// since the Unix epoch.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw::daemon {

// The instants the daemon can write back: times are written through the
// system clock, whose nanosecond count spans 1677-09-21T00:12:43.146 to
// 2262-04-11T23:47:16.854 UTC.
inline constexpr std::int64_t earliest_writable_ms =
    std::chrono::ceil<std::chrono::milliseconds>(std::chrono::system_clock::time_point::min().time_since_epoch())
        .count();
inline constexpr std::int64_t latest_writable_ms =
    std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::time_point::max().time_since_epoch())
        .count();
constexpr bool is_writable_instant(std::int64_t ms) { return ms >= earliest_writable_ms && ms <= latest_writable_ms; }

// Accepts "T" or "t" (or a blank) between date and time, any number of
// fraction digits (truncated to milliseconds), and "Z" or a "+hh:mm" /
// "-hh:mm" offset. None for anything else: an impossible date, a leap
// second (the application's clock never shows one) and an instant the
// daemon could not write back included.
std::optional<std::int64_t> parse_rfc3339_ms(std::string_view text);

// The form the application writes: UTC, "+00:00", a fraction only when the
// milliseconds are not zero. `ms` must be a writable instant.
std::string format_rfc3339_ms(std::int64_t ms);

}  // namespace fw::daemon
