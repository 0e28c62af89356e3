#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tray/popup_placement.hpp"

namespace fw {
namespace {

TEST(PopupPlacement, AnchorIsCentredUnderTheIcon) {
  struct Row {
    IconRect icon;
    PopupPoint expected;
  };
  const Row rows[] = {
      {{1000, 0, 44, 24}, {842, 24}},           // 1000 + 22 - 180
      {{0, 0, 0, 0}, {-180, 0}},                // a bare point
      {{700.5, 10, 21, 30.25}, {531, 40.25}},   // fractions are kept
      {{100, 1056, 24, 24}, {-68, 1080}},       // bottom panel: under the screen
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.icon.x);
    EXPECT_EQ(popup_anchor(r.icon), r.expected);
  }
}

TEST(PopupPlacement, RoundsHalvesAwayFromZeroIntoThirtyTwoBits) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double in;
    std::int32_t out;
  };
  const Row rows[] = {
      {0.5, 1},   {-0.5, -1}, {1.5, 2},     {2.5, 3},     {-2.5, -3},  {1.4999, 1},
      {-1.4999, -1}, {841.5, 842}, {-180.5, -181}, {3e9, 2147483647}, {-3e9, -2147483648},
      {inf, 2147483647}, {std::nan(""), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(round_to_pixel(r.in), r.out);
  }
  EXPECT_EQ(to_physical({10.5, -0.5}), (PhysicalPoint{11, -1}));
}

TEST(PopupPlacement, ClampsTheWholePopupOntoTheWorkArea) {
  // A 1920 x 1080 monitor with a 32-pixel top panel.
  const WorkArea area{0, 32, 1920, 1048, 1};
  struct Row {
    const char* what;
    PopupPoint in;
    PopupPoint out;
  };
  const Row rows[] = {
      {"inside stays", {800, 40}, {800, 40}},
      {"right edge", {1800, 40}, {1560, 40}},
      {"left edge", {-180, 40}, {0, 40}},
      {"under the top panel", {800, 0}, {800, 32}},
      {"bottom panel click", {800, 1080}, {800, 560}},
      {"exactly fitting corner", {1560, 560}, {1560, 560}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(clamp_onto_work_area(r.in, area), r.out);
  }
}

TEST(PopupPlacement, ScaleAndSmallAreas) {
  // Physical pixels on a scale-2 monitor: the popup takes 720 x 1040.
  EXPECT_EQ(clamp_onto_work_area({3500, 0}, {0, 0, 3840, 2160, 2}), (PopupPoint{3120, 0}));
  // A second monitor to the right, starting at x = 1920.
  EXPECT_EQ(clamp_onto_work_area({1900, 100}, {1920, 0, 1280, 1024, 1}), (PopupPoint{1920, 100}));
  // Smaller than the popup: its top-left corner goes to the area's.
  EXPECT_EQ(clamp_onto_work_area({50, 50}, {10, 20, 300, 400, 1}), (PopupPoint{10, 20}));
}

}  // namespace
}  // namespace fw
