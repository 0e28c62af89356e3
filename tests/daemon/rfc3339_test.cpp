#include <gtest/gtest.h>

#include "tracking/rfc3339.hpp"

namespace fw::daemon {
namespace {

constexpr std::int64_t base = 1746086950000;  // 2025-05-01T08:09:10Z

TEST(Rfc3339, ReadsTheApplicationsTimestampsAndOtherOffsets) {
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

}  // namespace
}  // namespace fw::daemon
