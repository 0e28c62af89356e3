/*
 * Checks where the Linux frontmost source gets idle time from. A fake GNOME idle monitor on a
 * private D-Bus daemon always answers 301 000 ms, so a reading of exactly 301.0 s shows that the
 * bus was asked. The monitor owns its own main context and thread, which serve method calls until
 * its destructor quits the loop. With DISPLAY unset, both session kinds fall back to the bus;
 * under Xvfb, an X11 session reads the X server first; with no bus at all, the source reports
 * nothing.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "support/child_servers.hpp"
#include "platform/linux/linux_frontmost_source.hpp"
#include "window_tracker/read_active_window.hpp"

namespace fw {
namespace {

constexpr std::uint64_t fake_idle_ms = 301'000;

// GNOME's idle monitor, as far as the source asks it, on a private bus.
class FakeMutterIdleMonitor {
 public:
  explicit FakeMutterIdleMonitor(const std::string& address) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    // Made thread-default while connecting and registering, so that the connection and its
    // exported object belong to context_ and not to the global default context.
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    bus_ = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
    if (bus_) register_service(&error);
    // Holds the message from a failed connect, XML parse, registration or RequestName call; SetUp
    // asserts that it is empty.
    if (error) error_ = error->message;
    g_clear_error(&error);
    g_main_context_pop_thread_default(context_);
    // Method calls are dispatched in the context that registered the object.
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~FakeMutterIdleMonitor() {
    // Quit is queued into context_ so that it runs on the loop thread. The connection is closed
    // only after join, so no method call is being served while it goes away.
    g_main_context_invoke(context_, [](gpointer loop) {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
    if (bus_) {
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
    if (info_) g_dbus_node_info_unref(info_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  const std::string& error() const { return error_; }

 private:
  void register_service(GError** error) {
    info_ = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.gnome.Mutter.IdleMonitor'>"
        "<method name='GetIdletime'><arg type='t' name='idletime' direction='out'/></method>"
        "</interface></node>", error);
    if (!info_) return;
    // Static because registration keeps the pointer. Only the method-call slot is set, and it
    // ignores the method name because the interface declares GetIdletime alone. It answers 301 000
    // ms, which the tests read back as 301.0 s.
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           GDBusMethodInvocation* call, gpointer) {
          g_dbus_method_invocation_return_value(call, g_variant_new("(t)", static_cast<guint64>(fake_idle_ms)));
        },
        nullptr, nullptr, {}};
    if (!g_dbus_connection_register_object(bus_, "/org/gnome/Mutter/IdleMonitor/Core", info_->interfaces[0],
                                           &vtable, nullptr, nullptr, error)) {
      return;
    }
    // Claims the well-known name so that clients calling the idle monitor by name reach this
    // object; the reply is released unread, and error is set only if the call itself fails.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.gnome.Mutter.IdleMonitor", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error);
    if (reply) g_variant_unref(reply);
  }

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  std::thread thread_;
  std::string error_;
};

std::unique_ptr<LinuxFrontmostSource> make_source(bool wayland, std::string bus_address) {
  LinuxSessionConfig config;
  config.wayland = wayland;
  config.bus_address = std::move(bus_address);
  return std::make_unique<LinuxFrontmostSource>(std::move(config));
}

class IdleSourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dbus_.ok()) << dbus_.error() << " (the dbus-daemon package provides it)";
    // The monitor joins the same private bus whose address every source in these tests is given.
    monitor_ = std::make_unique<FakeMutterIdleMonitor>(dbus_.report());
    ASSERT_EQ(monitor_->error(), "");
  }
  // Stops the monitor's thread and closes its connection before the fixture and its daemon are
  // torn down.
  void TearDown() override { monitor_.reset(); }

  test::DbusDaemon dbus_;
  std::unique_ptr<FakeMutterIdleMonitor> monitor_;
};

TEST_F(IdleSourcesTest, WithoutADisplayTheBusIdleMonitorAnswers) {
  ::unsetenv("DISPLAY");
  for (bool wayland : {false, true}) {
    SCOPED_TRACE(wayland ? "Wayland session" : "X11 session");
    auto source = make_source(wayland, dbus_.report());
    EXPECT_FALSE(source->frontmost_application());
    EXPECT_EQ(source->seconds_since_last_input(), 301.0);
    EXPECT_EQ(read_active_window(*source), (ActiveWindow{"Unknown", std::nullopt, false, false, true}));
  }
}

TEST_F(IdleSourcesTest, XScreenSaverFirstOnX11OnlyTheBusOnWayland) {
  test::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error() << " (the xvfb package provides Xvfb)";
  // The fresh server has seen no input for well under 301 s.
  std::optional<double> x_idle = make_source(false, dbus_.report())->seconds_since_last_input();
  ASSERT_TRUE(x_idle);
  EXPECT_LT(*x_idle, 60.0);
  // Xwayland only sees input sent to X clients: a Wayland session asks the bus.
  EXPECT_EQ(make_source(true, dbus_.report())->seconds_since_last_input(), 301.0);
}

TEST(IdleSourcesNoneTest, NoSourceAnswersMeansNotIdle) {
  ::unsetenv("DISPLAY");
  // The socket path does not exist, so no bus connection is made and no idle source is left to
  // ask.
  auto source = make_source(true, "unix:path=/nonexistent/ferrowatch-test-bus");
  EXPECT_FALSE(source->seconds_since_last_input());
  EXPECT_FALSE(source->seconds_since_last_input());  // asking again is harmless
  // Compared with the bus-backed test, only the last field differs: it is false here where it was
  // true there.
  EXPECT_EQ(read_active_window(*source), (ActiveWindow{"Unknown", std::nullopt, false, false, false}));
}

}  // namespace
}  // namespace fw
