#pragma once
// What the tray tests stand up around the tray: a private display and
// session bus for the whole test process, a StatusNotifierWatcher of our
// own that can appear, vanish and come back, the host's side of the D-Bus
// calls, and a shell whose main-thread hand-over goes through GLib's
// default main context (which the test thread iterates).

#include <gio/gio.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/recording_shell.hpp"
#include "tray/tray_menu.hpp"

namespace fw::test {

// Iterates the default main context until `condition` holds (10 s at most).
bool pump_until(const std::function<bool()>& condition);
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

// A tray host's calls to the item and its menu, from a connection of its own.
class HostPeer {
 public:
  HostPeer();
  ~HostPeer();
  // Calls and waits (iterating the default context, where the tray lives).
  GVariant* call(const std::string& dest, const char* path, const char* iface, const char* method,
                 GVariant* params, std::string* error = nullptr);
  GVariant* item_property(const std::string& dest, const char* name);
  void activate(const std::string& dest, int x, int y);
  void context_menu(const std::string& dest, int x, int y);
  // The menu's items in order: dbusmenu id and label.
  std::vector<std::pair<int, std::string>> menu(const std::string& dest);
  std::vector<std::string> menu_labels(const std::string& dest);
  // The layout revision that the last menu() call saw.
  unsigned last_revision = 0;
  void click(const std::string& dest, int id);

 private:
  GDBusConnection* bus_ = nullptr;
};

// Main-thread tasks go to the default context, which the test iterates.
class GlibShell : public test_support::RecordingShell {
 public:
  Result<void> run_on_main_thread(std::function<void()> task) override;
};

// A 44 x 44 glyph: an opaque black ring.
std::vector<unsigned char> test_tray_image();

}  // namespace fw::test
