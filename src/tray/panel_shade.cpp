/*
 * Maps the desktop's appearance hints to a panel shade; the portal decides whenever it states a
 * preference.
 */
#include "tray/panel_shade.hpp"

#include "util/ascii_case.hpp"

namespace fw {

PanelShade panel_shade_from(std::optional<std::uint32_t> portal_color_scheme, bool gtk_prefers_dark,
                            std::string_view gtk_theme_name) {
  // A missing value or 0 (no preference) falls through to the GTK hints.
  if (portal_color_scheme == 1u) return PanelShade::dark;
  if (portal_color_scheme == 2u) return PanelShade::light;
  // Lowercased first, so a name such as "Adwaita-Dark" also counts as dark.
  const std::string name = ascii_lower(gtk_theme_name);
  const bool dark_theme = name.ends_with("-dark") || name.ends_with(":dark");
  return gtk_prefers_dark || dark_theme ? PanelShade::dark : PanelShade::light;
}

}  // namespace fw
