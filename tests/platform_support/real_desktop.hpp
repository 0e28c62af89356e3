#pragma once
// A real Xfce desktop on the test's X server ($DISPLAY, an Xvfb): a plain
// ground painted by hsetroot, xfwm4 with its compositor, and optionally
// xfce4-panel with a Status Tray, all with a configuration folder of their
// own and the settings daemon xfconfd they read it through.
//
//   test::DesktopOptions options;
//   options.panel = test::PanelLook::dark;
//   test::RealDesktop desktop(options);
//   if (!desktop.missing().empty()) GTEST_SKIP() << desktop.missing();
//   ASSERT_TRUE(desktop.ok()) << desktop.error();
//   auto shot = desktop.screenshot("name");  // screenshot_dir()/name.png

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform_support/app_process.hpp"
#include "platform_support/screenshot.hpp"
#include "platform_support/x_windows.hpp"
#include "support/child_servers.hpp"
#include "support/temp_dir.hpp"

namespace fw::test {

enum class PanelLook { none, dark, light };
enum class PanelEdge { top, bottom };

struct DesktopOptions {
  Rgb ground{0x3a, 0x6e, 0xa5};  // the plain colour the compositor shows
  bool compositor = true;        // xfwm4 --compositor=on, else off
  PanelLook panel = PanelLook::none;
  PanelEdge panel_edge = PanelEdge::bottom;
  // The session bus the desktop joins (the application's, so that the
  // panel's tray sees its item); empty: a bus of the desktop's own.
  std::string bus_address;
};

class RealDesktop {
 public:
  // Starts the desktop and waits until every part of it is up.
  explicit RealDesktop(const DesktopOptions& options = {});
  ~RealDesktop();
  RealDesktop(const RealDesktop&) = delete;
  RealDesktop& operator=(const RealDesktop&) = delete;

  // Why the desktop cannot be had here (a program is not installed); empty
  // when everything it needs exists.
  const std::string& missing() const { return missing_; }
  bool ok() const { return missing_.empty() && error_.empty(); }
  const std::string& error() const { return error_; }

  const DesktopOptions& options() const { return options_; }
  const std::string& bus_address() const { return bus_address_; }
  // Environment for a program that is to live on this desktop (bus, no
  // accessibility bus); merge it into an AppSandbox's.
  std::map<std::string, std::string> client_env() const;

  // The panel's own window (none without a panel).
  std::optional<XTopLevel> panel_window() const;

  // The whole screen as the compositor shows it, kept as
  // <screenshot_dir()>/<name>.png.
  std::optional<Screenshot> screenshot(const std::string& name) const;

 private:
  bool start_settings_daemon();
  bool start_window_manager();
  bool paint_ground();
  bool start_panel();
  void write_panel_configuration() const;
  std::map<std::string, std::string> desktop_env() const;

  DesktopOptions options_;
  std::string missing_;
  std::string error_;
  test_support::TempDir home_;
  std::unique_ptr<DbusDaemon> own_bus_;
  std::string bus_address_;
  std::unique_ptr<AppProcess> xfconfd_;
  std::unique_ptr<AppProcess> xfwm4_;
  std::unique_ptr<AppProcess> panel_;
};

// Polls `done` (every 50 ms) until it holds or `timeout` passes; the
// deadline only bounds a failure on a loaded machine.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace fw::test
