#include <gtest/gtest.h>

#include <array>
#include <tuple>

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

// The glyph takes the panel's foreground, its halo the other colour; the
// image's own colour channels are not read (they are black).
TEST(TrayIconPixels, GlyphInThePanelsForegroundOverAHaloOfTheOtherColour) {
  const Argb black{255, 0, 0, 0};
  const Argb white{255, 255, 255, 255};
  const Argb clear{0, 0, 0, 0};
  struct Row {
    int x, y;
    bool glyph;  // else halo or clear
    bool halo;
  };
  const Row rows[] = {
      {4, 4, true, false},   // the glyph, opaque
      {5, 4, false, true},   // halo, one pixel out
      {4, 2, false, true},   // halo, two pixels out
      {5, 5, false, true},   // diagonal, inside the disc
      {6, 5, false, false},  // distance sqrt(5): outside
      {4, 1, false, false},  // three pixels out
      {0, 0, false, false},
  };
  for (auto [shade, fg, bg] : {std::tuple{PanelShade::light, black, white},
                               std::tuple{PanelShade::dark, white, black}}) {
    const auto out = tray_icon_argb32_for_panel(one_dot(255), 9, shade);
    ASSERT_EQ(out.size(), 9u * 9 * 4);
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << (shade == PanelShade::dark ? "dark " : "light ") << r.x << ","
                                      << r.y);
      EXPECT_EQ(pixel(out, r.x, r.y), r.glyph ? fg : r.halo ? bg : clear);
    }
  }
}

TEST(TrayIconPixels, TranslucentGlyphBlendsOverItsHalo) {
  // 128 over a halo of 128: alpha 128 + 128 * 127 / 255; the halo shows through.
  const auto light = tray_icon_argb32_for_panel(one_dot(128), 9, PanelShade::light);
  EXPECT_EQ(pixel(light, 4, 4), (Argb{192, 85, 85, 85}));
  EXPECT_EQ(pixel(light, 3, 4), (Argb{128, 255, 255, 255}));
  const auto dark = tray_icon_argb32_for_panel(one_dot(128), 9, PanelShade::dark);
  EXPECT_EQ(pixel(dark, 4, 4), (Argb{192, 170, 170, 170}));
  EXPECT_EQ(pixel(dark, 3, 4), (Argb{128, 0, 0, 0}));
}

TEST(TrayIconPixels, WrongSizeGivesNothing) {
  EXPECT_TRUE(tray_icon_argb32_for_panel(one_dot(255), 8, PanelShade::light).empty());
  EXPECT_TRUE(tray_icon_argb32_for_panel({}, 0, PanelShade::dark).empty());
}

}  // namespace
}  // namespace fw
