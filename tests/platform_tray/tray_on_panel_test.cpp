// The tray icon as a user of Xfce 4.18 sees it: a real xfce4-panel, dark
// and light, hosting the application's tray, judged by a screenshot's
// pixels against the panel's own colour.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <asio/thread_pool.hpp>
#include <cstddef>
#include <iostream>
#include <map>
#include <vector>

#include "platform/linux/tray_linux.hpp"
#include "platform/linux/tray_xembed.hpp"
#include "platform_support/real_desktop.hpp"
#include "sni_harness.hpp"
#include "support/temp_dir.hpp"
#include "tray/tray_fakes.hpp"

namespace fw {
namespace {

using test::PanelLook;
using test::Rgb;

// The Status Tray sits at the panel's far end, after a stretching separator.
constexpr int tray_end_width = 80;

struct IconOnPanel {
  Rgb panel;
  int pixels = 0;  // of the icon: those that differ from the panel
  double median_contrast = 0;
};

std::uint32_t key(Rgb c) { return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b); }

bool differs(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 16;
}

// The panel's colour is the commonest one of its tray end; the icon is every
// pixel there that differs from it visibly.
IconOnPanel measure_icon(const test::Screenshot& shot, const test::XTopLevel& panel) {
  const int x0 = panel.x + panel.width - tray_end_width;
  std::map<std::uint32_t, std::pair<Rgb, int>> counts;
  for (int y = panel.y; y < panel.y + panel.height; ++y) {
    for (int x = x0; x < panel.x + panel.width; ++x) {
      auto& entry = counts[key(shot.at(x, y))];
      entry.first = shot.at(x, y);
      ++entry.second;
    }
  }
  IconOnPanel out;
  int most = 0;
  for (const auto& [k, entry] : counts) {
    if (entry.second > most) {
      most = entry.second;
      out.panel = entry.first;
    }
  }
  std::vector<double> contrasts;
  for (int y = panel.y; y < panel.y + panel.height; ++y) {
    for (int x = x0; x < panel.x + panel.width; ++x) {
      if (differs(shot.at(x, y), out.panel)) contrasts.push_back(test::contrast_ratio(shot.at(x, y), out.panel));
    }
  }
  out.pixels = static_cast<int>(contrasts.size());
  if (!contrasts.empty()) {
    std::nth_element(contrasts.begin(), contrasts.begin() + static_cast<std::ptrdiff_t>(contrasts.size() / 2), contrasts.end());
    out.median_contrast = contrasts[contrasts.size() / 2];
  }
  return out;
}

class TrayOnPanel : public ::testing::TestWithParam<PanelLook> {
 protected:
  TrayOnPanel() {
    context_.app = shell_;
    context_.executor = pool_.get_executor();
    context_.popup = popup_;
  }
  ~TrayOnPanel() override {
    tray_.reset();
    pool_.stop();
    pool_.join();
  }

  // The application's own tray with its built-in image.
  void build() {
    LinuxTrayOptions options;
    options.icon_folder = (dir_.path() / "icons").string();
    auto tray = create_linux_tray(context_, options);
    ASSERT_TRUE(tray.ok()) << tray.error();
    tray_ = std::move(tray).value();
  }

  // Screenshots until the icon is drawn and two in a row agree (an icon
  // being embedded, resized or given another image shows passing frames),
  // iterating the tray's main loop in between: the panel reads the item's
  // properties from it.
  IconOnPanel icon_once_drawn(const test::RealDesktop& desktop, const std::string& name) {
    IconOnPanel icon;
    IconOnPanel before;
    test::pump_until(
        [&] {
          test::pump_for(200);
          auto panel = desktop.panel_window();
          auto shot = desktop.screenshot(name);
          if (!panel || !shot) return false;
          before = icon;
          icon = measure_icon(*shot, *panel);
          return icon.pixels >= 40 && icon.pixels == before.pixels &&  // a 16 px glyph's ring
                 icon.median_contrast == before.median_contrast;
        },
        std::chrono::seconds(60));
    std::cout << name << ": panel " << icon.panel << ", " << icon.pixels << " icon pixels, median contrast "
              << icon.median_contrast << " : 1\n";
    return icon;
  }

  static const char* look_name(PanelLook look) { return look == PanelLook::dark ? "dark" : "light"; }

  test_support::TempDir dir_;
  asio::thread_pool pool_{1};
  std::shared_ptr<test::GlibShell> shell_ = std::make_shared<test::GlibShell>();
  std::shared_ptr<test_support::RecordingPopup> popup_ = std::make_shared<test_support::RecordingPopup>();
  TrayContext context_;
  std::shared_ptr<LinuxTray> tray_;
};

// The panel's Status Tray as a StatusNotifierWatcher on the tray's bus: it
// draws the symbolic icon by name in its own foreground colour.
TEST_P(TrayOnPanel, StatusNotifierIconReadsOnThePanel) {
  test::RealDesktop desktop({.panel = GetParam(), .panel_edge = test::PanelEdge::top,
                             .bus_address = test::session_bus_address()});
  if (!desktop.missing().empty()) GTEST_SKIP() << desktop.missing();
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  build();
  ASSERT_TRUE(test::pump_until([&] { return tray_->registered_with_watcher(); }, std::chrono::seconds(60)));
  const IconOnPanel icon = icon_once_drawn(desktop, std::string("tray-icon-sni-") + look_name(GetParam()));
  ASSERT_GE(icon.pixels, 40) << "no icon on the panel";
  EXPECT_GE(icon.median_contrast, 3.0) << "against " << icon.panel;
}

// Without a watcher on its bus the tray embeds an XEmbed icon in the same
// panel, which announces its colours: the symbolic icon again.
TEST_P(TrayOnPanel, XEmbedIconReadsOnThePanel) {
  test::RealDesktop desktop({.panel = GetParam(), .panel_edge = test::PanelEdge::top, .bus_address = {}});
  if (!desktop.missing().empty()) GTEST_SKIP() << desktop.missing();
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  build();
  ASSERT_NE(tray_->xembed_icon(), nullptr);
  ASSERT_TRUE(test::pump_until([&] { return tray_->xembed_icon()->embedded(); }, std::chrono::seconds(60)));
  const IconOnPanel icon = icon_once_drawn(desktop, std::string("tray-icon-xembed-") + look_name(GetParam()));
  ASSERT_GE(icon.pixels, 40) << "no icon on the panel";
  EXPECT_TRUE(tray_->xembed_icon()->shows_icon_name());
  EXPECT_GE(icon.median_contrast, 3.0) << "against " << icon.panel;
}

INSTANTIATE_TEST_SUITE_P(Looks, TrayOnPanel, ::testing::Values(PanelLook::dark, PanelLook::light),
                         [](const ::testing::TestParamInfo<PanelLook>& look) {
                           return std::string(look.param == PanelLook::dark ? "Dark" : "Light");
                         });

}  // namespace
}  // namespace fw
