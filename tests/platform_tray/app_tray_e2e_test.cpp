// The real application's tray on the suite's private bus and display: the
// executable (copied next to a fixture daemon) registers its item with the
// fake watcher at start-up, a host's Activate shows and hides the real popup
// window under the point, and the menu pauses the daemon and quits.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform_support/app_sandbox.hpp"
#include "platform_support/x_windows.hpp"
#include "sni_harness.hpp"

namespace fw {
namespace {

using test::pump_until;

class AppTrayTest : public testing::Test {
 protected:
  std::unique_ptr<test::AppProcess> launch() {
    return sandbox_.launch({{"DBUS_SESSION_BUS_ADDRESS", test::session_bus_address()}});
  }

  std::string daemon_input() const { return sandbox_.daemon_input(); }

  int item_id(const std::string& service, const std::string& label) {
    for (const auto& [id, text] : host_.menu(service)) {
      if (text == label) return id;
    }
    ADD_FAILURE() << "no menu item " << label;
    return -1;
  }

  static std::optional<test::XTopLevel> popup_window() { return test::find_app_window(360, 520); }

  test::AppSandbox sandbox_;
  test::FakeWatcher watcher_;
  test::HostPeer host_;
};

TEST_F(AppTrayTest, StartUpRegistersTheItemWhoseClicksAndMenuDriveTheApplication) {
  ASSERT_TRUE(watcher_.start());
  // The second click of a pair within the desktop's double-click time is a
  // double click, which the tray ignores: this desktop's clicks never pair.
  sandbox_.dir().write("home/.config/gtk-3.0/settings.ini", "[Settings]\ngtk-double-click-time=1\n");
  auto app = launch();
  ASSERT_TRUE(app->started());
  ASSERT_TRUE(app->wait_for_stderr("[ferrowatch] Tray created with id: main"))
      << testing::PrintToString(app->stderr_lines());
  ASSERT_TRUE(pump_until([&] { return !watcher_.registrations().empty(); }));
  const std::string service = watcher_.registrations().front();
  ASSERT_TRUE(app->wait_for_stderr("[sidecar] Spawned successfully (pid: "));

  // A top panel's icon at (700, 30): the popup opens centred under it.
  host_.activate(service, 700, 30);
  std::optional<test::XTopLevel> popup;
  ASSERT_TRUE(pump_until([&] {
    popup = popup_window();
    return popup && popup->mapped && popup->x == 520 && popup->y == 30;
  })) << (popup ? std::to_string(popup->x) + "," + std::to_string(popup->y) : "no popup");
  host_.activate(service, 700, 30);
  ASSERT_TRUE(pump_until([&] {
    popup = popup_window();
    return popup && !popup->mapped;
  }));

  // Pause goes to the daemon and flips the menu's first item.
  host_.click(service, item_id(service, "Pause Tracking"));
  ASSERT_TRUE(pump_until([&] { return host_.menu_labels(service).at(0) == "Resume Tracking"; }));
  ASSERT_TRUE(pump_until([&] { return daemon_input().find("\"method\":\"pause\"") != std::string::npos; }))
      << daemon_input();

  // Quit: status 0, and the daemon is not told to stop.
  host_.click(service, item_id(service, "Quit Ferrowatch"));
  EXPECT_EQ(app->wait_exit(), 0);
  EXPECT_EQ(daemon_input().find("\"stop\""), std::string::npos) << daemon_input();
}

}  // namespace
}  // namespace fw
