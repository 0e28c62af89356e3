#pragma once
// The tray image as hosts that read only pixels take it (IconPixmap, an
// XEmbed icon without the tray's colours). The built-in image is a glyph
// drawn by its alpha channel alone, which a menu bar would recolour; a
// StatusNotifierItem host paints the pixels as they are. So the glyph takes
// the colour that reads on the panel the desktop says it has (black on a
// light one, white on a dark one) over a halo of the other colour: on the
// panel it was chosen for the halo melts into the background, on the other
// it still outlines the glyph.

#include <cstdint>
#include <span>
#include <vector>

#include "tray/panel_shade.hpp"

namespace fw {

inline constexpr int TRAY_HALO_RADIUS = 2;

// `rgba` holds `size` x `size` pixels, rows top to bottom, 4 bytes each;
// only its alpha channel is read. Returns the pixels as ARGB32 in network
// byte order (A, R, G, B per pixel): the glyph in the panel's foreground
// over a halo of the opposite colour reaching TRAY_HALO_RADIUS pixels
// beyond it. Empty when `rgba` has the wrong length.
std::vector<std::uint8_t> tray_icon_argb32_for_panel(std::span<const std::uint8_t> rgba,
                                                     std::uint32_t size, PanelShade shade);

}  // namespace fw
