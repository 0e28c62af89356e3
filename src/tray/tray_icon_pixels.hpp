#pragma once
// The tray image as StatusNotifierItem hosts take it. The built-in image is
// a black glyph drawn by its alpha channel alone: a menu bar that recolours
// template images makes it fit, but a StatusNotifierItem host paints the
// pixels as they are, and black vanishes on a dark panel. So the glyph keeps
// its black and gets a light halo: on a light panel the halo melts into the
// background, on a dark one it outlines the glyph.

#include <cstdint>
#include <span>
#include <vector>

namespace fw {

inline constexpr int TRAY_HALO_RADIUS = 2;

// `rgba` holds `size` x `size` pixels, rows top to bottom, 4 bytes each.
// Returns the same pixels as ARGB32 in network byte order (A, R, G, B per
// pixel): the glyph composited over a white halo that reaches
// TRAY_HALO_RADIUS pixels beyond it. Empty when `rgba` has the wrong length.
std::vector<std::uint8_t> tray_icon_argb32_with_halo(std::span<const std::uint8_t> rgba,
                                                     std::uint32_t size);

}  // namespace fw
