#pragma once
// Whether the desktop's panels are dark or light, as far as the desktop
// tells: the XDG settings portal's org.freedesktop.appearance color-scheme
// first (0 no preference, 1 prefer dark, 2 prefer light), else the GTK
// theme (gtk-application-prefer-dark-theme, or a theme name ending in
// "-dark"), which is light by default.

#include <cstdint>
#include <optional>
#include <string_view>

namespace fw {

enum class PanelShade { light, dark };

PanelShade panel_shade_from(std::optional<std::uint32_t> portal_color_scheme, bool gtk_prefers_dark,
                            std::string_view gtk_theme_name);

}  // namespace fw
