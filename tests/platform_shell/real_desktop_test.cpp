#include "platform_support/real_desktop.hpp"

#include <gtest/gtest.h>

#include "support/child_servers.hpp"

namespace fw::test {
namespace {

// The harness itself: the ground is what the compositor shows, and the panel
// comes up along the edge asked for, dark or light, with its tray.
TEST(RealDesktopTest, ShowsTheGroundAndThePanelAskedFor) {
  struct Row {
    const char* name;
    PanelLook look;
    PanelEdge edge;
  };
  const Row rows[] = {
      {"no panel", PanelLook::none, PanelEdge::bottom},
      {"dark panel at the bottom", PanelLook::dark, PanelEdge::bottom},
      {"light panel at the top", PanelLook::light, PanelEdge::top},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    XvfbServer xvfb("1280x800x24");
    ASSERT_TRUE(xvfb.ok()) << xvfb.error();
    const Rgb ground{0x5a, 0x8a, 0x3c};
    DesktopOptions options;
    options.ground = ground;
    options.panel = row.look;
    options.panel_edge = row.edge;
    RealDesktop desktop(options);
    if (!desktop.missing().empty()) GTEST_SKIP() << desktop.missing();
    ASSERT_TRUE(desktop.ok()) << desktop.error();
    EXPECT_TRUE(selection_has_owner("_NET_WM_CM_S0"));

    std::optional<Screenshot> shot = desktop.screenshot(std::string("real-desktop-") + row.name);
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->at(640, 400), ground);
    std::optional<XTopLevel> panel = desktop.panel_window();
    if (row.look == PanelLook::none) {
      EXPECT_FALSE(panel.has_value());
      continue;
    }
    ASSERT_TRUE(panel.has_value());
    EXPECT_EQ(panel->width, 1280);
    EXPECT_EQ(row.edge == PanelEdge::top ? panel->y : panel->y + panel->height, row.edge == PanelEdge::top ? 0 : 800);
    const double luminance = relative_luminance(shot->at(panel->x + 4, panel->y + panel->height / 2));
    if (row.look == PanelLook::dark) {
      EXPECT_LT(luminance, 0.1);
    } else {
      EXPECT_GT(luminance, 0.5);
    }
  }
}

}  // namespace
}  // namespace fw::test
