#include "tray/tray_icon_pixels.hpp"

#include <algorithm>
#include <cstddef>

namespace fw {
namespace {

// The strongest glyph alpha within the halo's disc around (x, y).
std::uint8_t halo_alpha(std::span<const std::uint8_t> rgba, int size, int x, int y) {
  std::uint8_t best = 0;
  for (int dy = -TRAY_HALO_RADIUS; dy <= TRAY_HALO_RADIUS; ++dy) {
    for (int dx = -TRAY_HALO_RADIUS; dx <= TRAY_HALO_RADIUS; ++dx) {
      if (dx * dx + dy * dy > TRAY_HALO_RADIUS * TRAY_HALO_RADIUS) continue;
      const int nx = x + dx;
      const int ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= size || ny >= size) continue;
      best = std::max(best, rgba[static_cast<std::size_t>((ny * size + nx) * 4 + 3)]);
    }
  }
  return best;
}

}  // namespace

std::vector<std::uint8_t> tray_icon_argb32_for_panel(std::span<const std::uint8_t> rgba,
                                                     std::uint32_t size, PanelShade shade) {
  const std::size_t pixels = static_cast<std::size_t>(size) * size;
  if (size == 0 || rgba.size() != pixels * 4) return {};
  const int n = static_cast<int>(size);
  const unsigned glyph = shade == PanelShade::dark ? 255 : 0;
  const unsigned halo = 255 - glyph;
  std::vector<std::uint8_t> out(pixels * 4);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const auto i = static_cast<std::size_t>(y * n + x) * 4;
      // Glyph (alpha a) over its halo (alpha h), in 0..255 units.
      const unsigned a = rgba[i + 3];
      const unsigned h = halo_alpha(rgba, n, x, y);
      const unsigned under = h * (255 - a);  // the halo's share, scaled by 255
      const unsigned out_a255 = a * 255 + under;
      out[i] = static_cast<std::uint8_t>((out_a255 + 127) / 255);
      const unsigned value =
          out_a255 == 0 ? 0 : (glyph * a * 255 + halo * under + out_a255 / 2) / out_a255;
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i) + 1, 3,
                  static_cast<std::uint8_t>(std::min(value, 255u)));
    }
  }
  return out;
}

}  // namespace fw
