#pragma once
// What the tray tests stand up around the tray: a private display and
// session bus for the whole test process, a StatusNotifierWatcher of our
// own that can appear, vanish and come back, the host's side of the D-Bus
// calls, and a shell whose main-thread hand-over goes through GLib's
// default main context (which the test thread iterates).

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/recording_shell.hpp"
#include "tray/tray_menu.hpp"

namespace fw::test {

// Iterates the default main context until `condition` holds (10 s at most,
// or `limit`).
bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Iterates it for `ms` milliseconds: lets a wrong reaction show itself.
void pump_for(int ms);

// The session bus address of the test process's private bus.
const std::string& session_bus_address();

class FakeWatcher {
 public:
  FakeWatcher();
  ~FakeWatcher();
  FakeWatcher(const FakeWatcher&) = delete;
  FakeWatcher& operator=(const FakeWatcher&) = delete;

  // Takes org.kde.StatusNotifierWatcher on a connection of its own.
  bool start();
  // Closes that connection: the name leaves the bus, as when a panel quits.
  void stop();
  std::vector<std::string> registrations() const;

 private:
  void run_on_thread(std::function<void()> task);
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant*, GDBusMethodInvocation*, gpointer);

  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
  GDBusNodeInfo* info_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  mutable std::mutex m_;
  std::vector<std::string> registrations_;
};

// The XDG desktop portal's Settings interface, answering for
// org.freedesktop.appearance color-scheme only, on a connection of its own
// served from the default main context (which the test thread iterates).
class FakePortal {
 public:
  // `read_one`: a portal of version 2 or later (ReadOne and Read); else
  // Read alone, which wraps the value in one more variant.
  FakePortal(std::uint32_t color_scheme, bool read_one);
  ~FakePortal();
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  bool ok() const { return owned_; }
  // Changes the value and says so with SettingChanged.
  void set_color_scheme(std::uint32_t value);
  int reads = 0;

 private:
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant*, GDBusMethodInvocation*, gpointer);
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  std::uint32_t value_;
  bool read_one_;
  bool owned_ = false;
};

// A tray host's calls to the item and its menu, from a connection of its own.
class HostPeer {
 public:
  HostPeer();
  ~HostPeer();
  // Calls and waits (iterating the default context, where the tray lives).
  GVariant* call(const std::string& dest, const char* path, const char* iface, const char* method,
                 GVariant* params, std::string* error = nullptr);
  GVariant* item_property(const std::string& dest, const char* name);
  // The item's IconPixmap as one image (width, height, ARGB32 bytes); empty
  // bytes when it is not exactly one.
  struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> argb;
  };
  Pixmap item_pixmap(const std::string& dest);
  // From now on, the names of the item's signals that reach the host.
  void watch_item_signals(const std::string& dest);
  std::vector<std::string> item_signals;
  void activate(const std::string& dest, int x, int y);
  void context_menu(const std::string& dest, int x, int y);
  // The menu's items in order: dbusmenu id and label.
  std::vector<std::pair<int, std::string>> menu(const std::string& dest);
  std::vector<std::string> menu_labels(const std::string& dest);
  // The layout revision that the last menu() call saw.
  unsigned last_revision = 0;
  void click(const std::string& dest, int id);

  // What GNOME Shell's AppIndicator host sends the item. A single left click
  // opens the item's menu (dbusmenu AboutToShow, the layout, an "opened"
  // event) and calls no method of the item; a double click calls Activate
  // once, at the pointer, and opens no menu.
  void gnome_single_click(const std::string& dest);
  void gnome_double_click(const std::string& dest, int x, int y) { activate(dest, x, y); }

 private:
  GDBusConnection* bus_ = nullptr;
  guint signal_id_ = 0;
};

// Main-thread tasks go to the default context, which the test iterates.
class GlibShell : public test_support::RecordingShell {
 public:
  Result<void> run_on_main_thread(std::function<void()> task) override;
};

// A 44 x 44 glyph: an opaque black ring.
std::vector<unsigned char> test_tray_image();

}  // namespace fw::test
