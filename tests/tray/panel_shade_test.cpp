/*
 * Checks panel_shade_from against rows of a portal answer, a GTK prefers-dark flag and a theme
 * name. A portal value of 1 means dark and 2 means light, whatever the theme. Otherwise the flag,
 * or a case-insensitive -dark or :dark theme suffix, gives dark.
 */
#include "tray/panel_shade.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace fw {
namespace {

TEST(PanelShadeTest, ThePortalFirstThenTheGtkTheme) {
  struct Row {
    const char* name;
    std::optional<std::uint32_t> portal;
    bool prefers_dark;
    const char* theme;
    PanelShade shade;
  };
  // An unknown portal value with no flag and an empty theme gives light, and a name that merely
  // starts with Dark gives light too.
  const std::vector<Row> rows = {
      {"portal prefers dark over a light theme", 1u, false, "Adwaita", PanelShade::dark},
      {"portal prefers light over a dark theme", 2u, true, "Adwaita-dark", PanelShade::light},
      {"no preference: the theme's dark flag", 0u, true, "Adwaita", PanelShade::dark},
      {"no portal: a -dark theme", std::nullopt, false, "Adwaita-dark", PanelShade::dark},
      {"any case of the suffix", std::nullopt, false, "Arc-Dark", PanelShade::dark},
      {"a GTK_THEME-style variant", std::nullopt, false, "Adwaita:dark", PanelShade::dark},
      {"dark inside the name is not the suffix", std::nullopt, false, "Darkish-blue", PanelShade::light},
      {"no portal, a plain theme", std::nullopt, false, "Adwaita", PanelShade::light},
      {"an unknown portal value", 7u, false, "", PanelShade::light},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(panel_shade_from(row.portal, row.prefers_dark, row.theme), row.shade);
  }
}

}  // namespace
}  // namespace fw
