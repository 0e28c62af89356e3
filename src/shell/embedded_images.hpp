#pragma once
// Images built into the executable, made from icons/logo-mark.svg by
// icons/make_icons.py and embedded from the committed files at build time.

#include <cstdint>
#include <span>

namespace fw {

// The application's icon: PNG, 256 x 256, 8-bit RGBA (colour type 6); the
// same bytes as icons/128x128@2x.png.
inline constexpr std::uint32_t DOCK_ICON_SIZE = 256;
extern const std::span<const unsigned char> DOCK_ICON_PNG;

// The tray icon's image: raw RGBA rows, 44 x 44. Every pixel is black; only
// the alpha channel draws the glyph, so the desktop can recolour it.
inline constexpr std::uint32_t TRAY_ICON_SIZE = 44;
extern const std::span<const unsigned char> TRAY_ICON_RGBA;

// The same glyph as a symbolic icon (SVG, 16 x 16) under the name
// TRAY_ICON_NAME, for tray hosts that load icons by name and recolour
// symbolic ones to the panel's foreground.
inline constexpr const char* TRAY_ICON_NAME = "ferrowatch-tray-symbolic";
extern const std::span<const unsigned char> TRAY_ICON_SYMBOLIC_SVG;

// The default icon of windows created without one of their own: raw RGBA
// rows, 32 x 32.
inline constexpr std::uint32_t DEFAULT_WINDOW_ICON_SIZE = 32;
extern const std::span<const unsigned char> DEFAULT_WINDOW_ICON_RGBA;

}  // namespace fw
