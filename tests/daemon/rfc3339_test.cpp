/*
 * Tests parse_rfc3339_ms and format_rfc3339_ms, which convert between RFC 3339 text and
 * milliseconds since the Unix epoch. Parsing keeps whole milliseconds, dropping finer fraction
 * digits, and applies the offset. It returns nothing for malformed text and for any instant
 * outside the range between earliest_writable_ms and latest_writable_ms. Formatting writes three
 * fraction digits and a "+00:00" offset, and its output parses back to the same value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tracking/rfc3339.hpp"

namespace fw::daemon {
namespace {

constexpr std::int64_t base = 1746086950000;  // 2025-05-01T08:09:10Z

TEST(Rfc3339, ReadsTheApplicationsTimestampsAndOtherOffsets) {
  // Offsets move the instant: 10:09:10+02:00 and 03:39:10-04:30 are both 08:09:10 UTC. A lowercase
  // "t" or a space may separate date and time. Times before 1970 give negative values, as
  // 23:59:59.999 on the last day of 1969 gives -1.
  const std::vector<std::pair<std::string, std::int64_t>> rows{
      {"2025-05-01T08:09:10+00:00", base},
      {"2025-05-01T08:09:10.250+00:00", base + 250},
      {"2025-05-01T08:09:10.250113+00:00", base + 250},
      {"2025-05-01T08:09:10.000000001+00:00", base},
      {"2025-05-01T08:09:10.5Z", base + 500},
      {"2025-05-01t10:09:10+02:00", base},
      {"2025-05-01 03:39:10-04:30", base},
      {"1969-12-31T23:59:59.999+00:00", -1},
  };
  for (const auto& [text, ms] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_rfc3339_ms(text), ms);
  }
  EXPECT_EQ(format_rfc3339_ms(base + 250), "2025-05-01T08:09:10.250+00:00");
  EXPECT_EQ(parse_rfc3339_ms(format_rfc3339_ms(base + 7)), base + 7);
}

// Refused: a date with no time, a time with no offset, "+0000" without its colon, and an
// impossible day, hour or minute. Also refused are a dot with no digits after it, a trailing
// space, and a month not padded to two digits.
TEST(Rfc3339, RefusesAnythingElse) {
  for (const char* text :
       {"", "2025-05-01", "2025-05-01T08:09:10", "2025-05-01T08:09:10+0000",
        "2025-02-30T08:09:10+00:00", "2025-05-01T24:00:00+00:00", "2025-05-01T08:60:00+00:00",
        "2025-05-01T08:09:10.+00:00", "2025-05-01T08:09:10+00:00 ", "2025-5-01T08:09:10+00:00",
        "yesterday"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_rfc3339_ms(text).has_value());
  }
}

TEST(Rfc3339, AcceptsOnlyInstantsItCanWriteBack) {
  // The clock's nanoseconds reach from 1677-09-21T00:12:43.146 to
  // 2262-04-11T23:47:16.854 (UTC); the text's years go from 0000 to 9999.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> rows{
      {"0000-01-01T00:00:00Z", std::nullopt},
      {"1677-09-21T00:12:43.145Z", std::nullopt},
      {"1677-09-21T00:12:43.146Z", earliest_writable_ms},
      {"1677-09-21T00:11:43.146-00:01", earliest_writable_ms},
      {"1677-09-21T00:12:43.146+00:01", std::nullopt},
      {"2262-04-11T23:47:16.854Z", latest_writable_ms},
      {"2262-04-11T23:47:16.855Z", std::nullopt},
      {"2262-04-11T23:47:16.854-00:01", std::nullopt},
      {"9999-01-01T10:00:00Z", std::nullopt},
      {"9999-12-31T23:59:59.999+00:00", std::nullopt},
      // A leap second: the application's clock never shows one.
      {"2016-12-31T23:59:60Z", std::nullopt},
      {"2016-12-31T23:59:59.999Z", 1483228799999},
  };
  // The range edges are inclusive to the millisecond, and the offset counts.
  // "2262-04-11T23:47:16.854-00:01" is 23:48:16.854 UTC, a minute past the latest, so it is
  // refused. The -00:01 row near the earliest edge lands exactly on earliest_writable_ms.
  for (const auto& [text, ms] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_rfc3339_ms(text), ms);
  }
  // Both edges survive a format then parse round trip unchanged.
  for (std::int64_t edge : {earliest_writable_ms, latest_writable_ms}) {
    EXPECT_EQ(parse_rfc3339_ms(format_rfc3339_ms(edge)), edge);
  }
  EXPECT_EQ(format_rfc3339_ms(earliest_writable_ms), "1677-09-21T00:12:43.146+00:00");
  EXPECT_EQ(format_rfc3339_ms(latest_writable_ms), "2262-04-11T23:47:16.854+00:00");
}

}  // namespace
}  // namespace fw::daemon
