/*
 * Feeds ClickPairing(400) click times in milliseconds and checks each classification. A click at
 * most 400 ms after an unpaired click is a double click, and a click that completed a pair never
 * pairs with the next one.
 */
#include "tray/click_pairing.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace fw {
namespace {

using Kind = TrayIconEventKind;

TEST(ClickPairingTest, TheSecondClickWithinTheDoubleClickTimeIsTheDoubleClick) {
  struct Row {
    const char* name;
    std::vector<std::int64_t> at_ms;
    std::vector<Kind> kinds;
  };
  // The gaps of 400 and 401 ms show that the limit is inclusive.
  const std::vector<Row> rows = {
      {"one click", {1000}, {Kind::click}},
      {"a pair 150 ms apart", {1000, 1150}, {Kind::click, Kind::double_click}},
      {"exactly the double-click time apart", {1000, 1400}, {Kind::click, Kind::double_click}},
      {"1 ms longer: two clicks", {1000, 1401}, {Kind::click, Kind::click}},
      {"a third quick click starts a new pair", {1000, 1100, 1200, 1300},
       {Kind::click, Kind::double_click, Kind::click, Kind::double_click}},
      {"slow clicks each count", {1000, 2000, 3000}, {Kind::click, Kind::click, Kind::click}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh pairing for each row, so no click carries over from an earlier row.
    ClickPairing pairing(400);
    std::vector<Kind> kinds;
    for (std::int64_t at : row.at_ms) kinds.push_back(pairing.classify(at));
    EXPECT_EQ(kinds, row.kinds);
  }
}

}  // namespace
}  // namespace fw
