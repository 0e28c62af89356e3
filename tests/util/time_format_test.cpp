/*
 * Checks format_rfc3339_utc, which always writes an explicit +00:00 offset and adds a fraction
 * only when the instant has one.
 */
#include <gtest/gtest.h>

#include "util/time_format.hpp"

namespace fw {
namespace {

using namespace std::chrono;

// The fraction takes 3, 6 or 9 digits, the shortest that holds it exactly: 500 milliseconds needs
// three, 1500 microseconds six, and 7 nanoseconds nine. The last row crosses into the next day.
TEST(FormatRfc3339Utc, FractionOnlyWhenNeededWithShortestOfThreeSixNine) {
  // 2026-12-15T10:00:00Z
  const system_clock::time_point base{seconds{1797328800}};
  struct Row {
    nanoseconds offset;
    const char* expected;
  } rows[] = {
      {nanoseconds{0}, "2026-12-15T10:00:00+00:00"},
      {milliseconds{500}, "2026-12-15T10:00:00.500+00:00"},
      {microseconds{1500}, "2026-12-15T10:00:00.001500+00:00"},
      {nanoseconds{7}, "2026-12-15T10:00:00.000000007+00:00"},
      {nanoseconds{999999999}, "2026-12-15T10:00:00.999999999+00:00"},
      {seconds{86399}, "2026-12-16T09:59:59+00:00"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(format_rfc3339_utc(base + duration_cast<system_clock::duration>(row.offset)),
              row.expected);
  }
}

// Negative instants round down to the earlier second, so -1.5 s shows second 58 with .500 rather
// than a negative fraction.
TEST(FormatRfc3339Utc, BeforeTheEpochStillWellFormed) {
  const system_clock::time_point t{milliseconds{-1500}};
  EXPECT_EQ(format_rfc3339_utc(t), "1969-12-31T23:59:58.500+00:00");
}

// The nine-digit fractions assume a clock that counts nanoseconds; both extremes must still format
// as valid dates.
TEST(FormatRfc3339Utc, TheClocksFirstAndLastInstants) {
  EXPECT_EQ(format_rfc3339_utc(system_clock::time_point::min()), "1677-09-21T00:12:43.145224192+00:00");
  EXPECT_EQ(format_rfc3339_utc(system_clock::time_point::max()), "2262-04-11T23:47:16.854775807+00:00");
}

}  // namespace
}  // namespace fw
