/*
 * Starts a private Xfce desktop for tests, one part at a time: check the programs, find or start a
 * session bus, start xfconfd, then xfwm4, paint the root background, and start the panel if one is
 * asked for. Each step polls with wait_until until the bus or the X server shows the part is up.
 * On failure it records why in error_ and the chain stops there. missing_ is kept apart from
 * error_ so a test can skip instead of fail. The destructor stops the children in the reverse of
 * the order they were started.
 */
#include "platform_support/real_desktop.hpp"

#include <gio/gio.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/linux/gobject_util.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  // Falls back to /usr/bin:/bin when PATH is unset, and skips empty entries instead of treating
  // them as the current folder.
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// xfconfd lives outside PATH; its D-Bus service file names it.
std::string settings_daemon_path() {
  std::ifstream service("/usr/share/dbus-1/services/org.xfce.Xfconf.service");
  for (std::string line; std::getline(service, line);) {
    // rfind at position 0 is a prefix test. The first Exec= line wins. An absent file or a file
    // with no such line yields an empty path, which the constructor reports as xfconfd not
    // installed.
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  }
  return {};
}

std::string hex(Rgb c) {
  char text[8];
  // Each channel is masked to its low 8 bits so it always prints as two digits, e.g. the default
  // {0x3a, 0x6e, 0xa5} gives "#3a6ea5". The 8-byte buffer holds the '#', six digits and the
  // terminator.
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r & 0xff, c.g & 0xff, c.b & 0xff);
  return text;
}

// What the session bus at `address` says of `name`.
bool name_has_owner(const std::string& address, const char* name) {
  // A fresh connection is opened for each call. MESSAGE_BUS_CONNECTION makes it register with the
  // bus so the bus driver can be asked.
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  gtk::GObjectPtr<GDBusConnection> bus(
      g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr));
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  // A failed connection or call reads as "not owned", so a caller inside wait_until simply keeps
  // polling.
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

std::string last_lines(const AppProcess& p) {
  std::string out;
  // Joins every line in stderr_lines(), each on its own indented line, to append to an error
  // message.
  for (const std::string& line : p.stderr_lines()) out += "\n  " + line;
  return out;
}

void stop(std::unique_ptr<AppProcess>& p) {
  // SIGTERM is sent, with up to 10 s to exit, only to a process that is still running. A null
  // pointer is left as it is.
  if (p && p->running()) {
    ::kill(p->pid(), SIGTERM);
    p->wait_exit(std::chrono::seconds(10));
  }
  p.reset();  // SIGKILL if it is still there
}

// The panel's channel in xfconf's own file format: one panel along the edge
// with a stretching separator and the Status Tray, at Xfce 4.18's default
// size.
std::string panel_channel(PanelLook look, PanelEdge edge) {
  std::ostringstream xml;
  // Only dark-mode and the position string depend on the options: a top edge writes p=6, a bottom
  // edge p=8.
  xml << R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value=")"
      << (look == PanelLook::dark ? "true" : "false") << R"("/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value=")"
      << (edge == PanelEdge::top ? "p=6;x=0;y=0" : "p=8;x=0;y=0") << R"("/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
)";
  return xml.str();
}

}  // namespace

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // `done` is checked before any sleep, so a condition that already holds returns at once. It is
  // checked once more before the deadline can end the wait.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

RealDesktop::RealDesktop(const DesktopOptions& options) : options_(options) {
  // hsetroot paints the ground, xfwm4 is the window manager and import takes the screenshots.
  // Every missing name is gathered into one message, e.g. "not installed: hsetroot, xfce4-panel".
  std::vector<std::string> programs = {"hsetroot", "xfwm4", "import"};
  if (options_.panel != PanelLook::none) programs.push_back("xfce4-panel");
  for (const std::string& program : programs) {
    if (!on_path(program)) missing_ += (missing_.empty() ? "not installed: " : ", ") + program;
  }
  if (settings_daemon_path().empty()) missing_ += (missing_.empty() ? "not installed: " : ", ") + std::string("xfconfd");
  // Returns with nothing started, so the destructor's stop calls find null pointers.
  if (!missing_.empty()) return;
  if (std::getenv("DISPLAY") == nullptr) {
    error_ = "no DISPLAY to start the desktop on";
    return;
  }
  bus_address_ = options_.bus_address;
  // An empty address means the desktop needs a bus of its own. The DbusDaemon's report() gives the
  // address its children connect to.
  if (bus_address_.empty()) {
    own_bus_ = std::make_unique<DbusDaemon>();
    if (!own_bus_->ok()) {
      error_ = own_bus_->error();
      return;
    }
    bus_address_ = own_bus_->report();
  }
  // The || chain skips every later step once one fails. start_panel records its own error, so its
  // result needs no check here.
  if (!start_settings_daemon() || !start_window_manager() || !paint_ground()) return;
  if (options_.panel != PanelLook::none) start_panel();
}

RealDesktop::~RealDesktop() {
  // Reverse of the starting order: the settings daemon, which the others read through, goes last.
  stop(panel_);
  stop(xfwm4_);
  stop(xfconfd_);
}

std::map<std::string, std::string> RealDesktop::client_env() const {
  return {{"DBUS_SESSION_BUS_ADDRESS", bus_address_}, {"NO_AT_BRIDGE", "1"}};
}

std::map<std::string, std::string> RealDesktop::desktop_env() const {
  const fs::path home = home_.path();
  // Starts from client_env so the desktop's programs join the same bus as the application.
  std::map<std::string, std::string> env = client_env();
  env["HOME"] = home.string();
  env["XDG_CONFIG_HOME"] = (home / ".config").string();
  env["XDG_CACHE_HOME"] = (home / ".cache").string();
  env["XDG_DATA_HOME"] = (home / ".local/share").string();
  env["SESSION_MANAGER"] = "";
  return env;
}

// Started before anything reads it, so that it is ours (with our
// XDG_CONFIG_HOME) rather than one the bus would start for them.
bool RealDesktop::start_settings_daemon() {
  // The panel channel file is written before xfconfd starts, so xfconfd finds it under this
  // XDG_CONFIG_HOME.
  if (options_.panel != PanelLook::none) write_panel_configuration();
  xfconfd_ = std::make_unique<AppProcess>(settings_daemon_path(), desktop_env());
  // Waits up to wait_until's default 60 s for xfconfd to own its name on this bus.
  if (!wait_until([&] { return name_has_owner(bus_address_, "org.xfce.Xfconf"); })) {
    error_ = "xfconfd did not take its bus name" + last_lines(*xfconfd_);
    return false;
  }
  return true;
}

bool RealDesktop::start_window_manager() {
  xfwm4_ = std::make_unique<AppProcess>(
      "xfwm4", desktop_env(), LaunchOptions{},
      std::vector<std::string>{options_.compositor ? "--compositor=on" : "--compositor=off", "--vblank=off"});
  // ICCCM: a window manager owns WM_S<screen>; xfwm4's compositor owns
  // _NET_WM_CM_S<screen> once it redirects the screen.
  const bool up = wait_until([&] {
    // The wait also ends if xfwm4 exits. With the compositor off, owning WM_S0 alone is enough.
    return !xfwm4_->running() ||
           (selection_has_owner("WM_S0") && (!options_.compositor || selection_has_owner("_NET_WM_CM_S0")));
  });
  // `up` with the process no longer running means xfwm4 exited during the wait, which is also a
  // failure.
  if (!up || !xfwm4_->running()) {
    error_ = "xfwm4 did not come up" + last_lines(*xfwm4_);
    return false;
  }
  return true;
}

// Painted once the window manager runs: xfwm4's compositor takes the ground
// from _XROOTPMAP_ID as it changes (set before it started, the screen stays
// black). Done when the screen shows it.
bool RealDesktop::paint_ground() {
  // Any nonzero result from run_program counts as failure.
  if (run_program({"hsetroot", "-solid", hex(options_.ground)}) != 0) {
    error_ = "hsetroot -solid " + hex(options_.ground) + " failed";
    return false;
  }
  const fs::path probe = home_.path() / "ground.png";
  const bool shown = wait_until([&] {
    std::optional<Screenshot> shot = Screenshot::take(probe);
    // Only the centre pixel is compared, and exactly. The probe file is overwritten on each poll.
    return shot && shot->at(shot->width() / 2, shot->height() / 2) == options_.ground;
  });
  if (!shown) error_ = "the screen does not show the ground " + hex(options_.ground);
  return shown;
}

// The panel is up when its window is mapped and its Status Tray hosts both
// kinds of icon: it owns the StatusNotifierWatcher name and the XEmbed tray
// selection.
bool RealDesktop::start_panel() {
  panel_ = std::make_unique<AppProcess>("xfce4-panel", desktop_env());
  const bool up = wait_until([&] {
    // Up means three things at once: a mapped panel window wider than 100 px, the XEmbed tray
    // selection owned, and the watcher name owned on this bus.
    return !panel_->running() || (panel_window().has_value() && selection_has_owner("_NET_SYSTEM_TRAY_S0") &&
                                  name_has_owner(bus_address_, "org.kde.StatusNotifierWatcher"));
  });
  if (!up || !panel_->running()) {
    error_ = "xfce4-panel did not come up" + last_lines(*panel_);
    return false;
  }
  return true;
}

void RealDesktop::write_panel_configuration() const {
  // The path lies under home_'s .config, the XDG_CONFIG_HOME that desktop_env gives xfconfd.
  home_.write(".config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml",
              panel_channel(options_.panel, options_.panel_edge));
}

std::optional<XTopLevel> RealDesktop::panel_window() const {
  if (!panel_) return std::nullopt;
  for (const XTopLevel& w : list_managed_windows()) {
    // Takes the first match in _NET_CLIENT_LIST order. The width test rules out small windows that
    // share the panel's class.
    if (w.wm_class == "Xfce4-panel" && w.mapped && w.width > 100) return w;
  }
  return std::nullopt;
}

std::optional<Screenshot> RealDesktop::screenshot(const std::string& name) const {
  // `name` gets ".png" appended, so "tray" is kept as screenshot_dir()/tray.png.
  return Screenshot::take(screenshot_dir() / (name + ".png"));
}

}  // namespace fw::test
