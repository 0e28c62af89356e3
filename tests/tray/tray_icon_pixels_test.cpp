#include <gtest/gtest.h>

#include <array>

#include "tray/tray_icon_pixels.hpp"

namespace fw {
namespace {

using Argb = std::array<int, 4>;

// A 9 x 9 black image with one glyph pixel in the middle.
std::vector<std::uint8_t> one_dot(std::uint8_t alpha) {
  std::vector<std::uint8_t> rgba(9 * 9 * 4, 0);
  rgba[(4 * 9 + 4) * 4 + 3] = alpha;
  return rgba;
}

Argb pixel(const std::vector<std::uint8_t>& argb, int x, int y) {
  const auto i = static_cast<std::size_t>((y * 9 + x) * 4);
  return {argb[i], argb[i + 1], argb[i + 2], argb[i + 3]};
}

TEST(TrayIconPixels, BlackGlyphOverAWhiteHaloInNetworkOrder) {
  const auto out = tray_icon_argb32_with_halo(one_dot(255), 9);
  ASSERT_EQ(out.size(), 9u * 9 * 4);
  struct Row {
    int x, y;
    Argb argb;
  };
  const Row rows[] = {
      {4, 4, {255, 0, 0, 0}},          // the glyph stays opaque black
      {5, 4, {255, 255, 255, 255}},    // halo, one pixel out
      {4, 2, {255, 255, 255, 255}},    // halo, two pixels out
      {5, 5, {255, 255, 255, 255}},    // diagonal, inside the disc
      {6, 5, {0, 0, 0, 0}},            // distance sqrt(5): outside
      {4, 1, {0, 0, 0, 0}},            // three pixels out
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
    EXPECT_EQ(pixel(out, r.x, r.y), r.argb);
  }
}

TEST(TrayIconPixels, TranslucentGlyphBlendsOverItsHalo) {
  const auto out = tray_icon_argb32_with_halo(one_dot(128), 9);
  // 128 over a halo of 128: alpha 128 + 128 * 127 / 255, grey where white shows through.
  EXPECT_EQ(pixel(out, 4, 4), (Argb{192, 85, 85, 85}));
  EXPECT_EQ(pixel(out, 3, 4), (Argb{128, 255, 255, 255}));
}

TEST(TrayIconPixels, WrongSizeGivesNothing) {
  EXPECT_TRUE(tray_icon_argb32_with_halo(one_dot(255), 8).empty());
  EXPECT_TRUE(tray_icon_argb32_with_halo({}, 0).empty());
}

}  // namespace
}  // namespace fw
