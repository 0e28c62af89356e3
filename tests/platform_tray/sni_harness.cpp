/*
 * Sets up one Xvfb display and one private dbus-daemon for the whole test process, through a gtest
 * global environment, and provides the fake D-Bus peers that the tray tests talk to. SetUp fills
 * bus_address, and connect_private reads it, so the fakes must be built only after the environment
 * has run. FakeWatcher serves its object from a GMainContext on a thread of its own, so it answers
 * even while the test thread is blocked. FakePortal and HostPeer live on the default context,
 * which the test thread drives through pump_until. HostPeer makes an asynchronous call and pumps
 * that same context until the reply comes, so the tray, served there too, can answer it.
 */
#include "sni_harness.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

#include "support/child_servers.hpp"

namespace fw::test {
namespace {

// Empty until TrayTestEnvironment::SetUp runs; a connection made before then would be given an
// empty address.
std::string bus_address;

// One display and one bus for the process: GIO keeps its session bus
// connection for the life of the process.
class TrayTestEnvironment : public ::testing::Environment {
 public:
  // The order matters: the display and bus must exist before the environment variables point at
  // them, and those variables must be set before gtk_init_check and g_bus_get_sync read them.
  void SetUp() override {
    xvfb_ = std::make_unique<XvfbServer>("1280x800x24");
    ASSERT_TRUE(xvfb_->ok()) << xvfb_->error();
    dbus_ = std::make_unique<DbusDaemon>();
    ASSERT_TRUE(dbus_->ok()) << dbus_->error();
    bus_address = dbus_->report();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_address.c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // Getting the process-wide session connection here binds it to the private bus set just above;
    // dropping our reference leaves GIO's own.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    // The bus goes away after the last test; that must not end the process.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
  }

 private:
  std::unique_ptr<XvfbServer> xvfb_;
  std::unique_ptr<DbusDaemon> dbus_;
};

// Runs during static initialisation; gtest owns the environment and calls SetUp before the first
// test. The variable exists only to make that call.
[[maybe_unused]] const auto* environment = ::testing::AddGlobalTestEnvironment(new TrayTestEnvironment);

// The only interface FakeWatcher exports; start() relies on it being interfaces[0].
constexpr const char* watcher_xml =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg name='service' type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg name='service' type='s' direction='in'/></method>"
    "</interface></node>";

// Each fake gets a connection of its own, so it can own a name and give it up by closing.
// MESSAGE_BUS_CONNECTION makes GIO register with the bus, which RequestName needs. Returns null on
// failure.
GDBusConnection* connect_private(const std::string& address) {
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  return g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
}

// Takes `name` without queueing; true when this connection owns it now.
bool request_name(GDBusConnection* bus, const char* name) {
  // Flag 4 is the D-Bus DO_NOT_QUEUE flag. If the call fails, answer stays 0 and the result is
  // false.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  guint32 answer = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
  }
  return answer == 1;  // PRIMARY_OWNER
}

}  // namespace

const std::string& session_bus_address() { return bus_address; }

// Each iteration is non-blocking; when nothing was dispatched it sleeps 1 ms rather than spinning.
// The condition is tested before the deadline, so a condition that already holds succeeds even
// with a zero limit.
bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void pump_for(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition holds once `until` has passed, so pump_until's default 10 s limit cuts longer
  // waits short.
  pump_until([&] { return std::chrono::steady_clock::now() >= until; });
}

// The thread pushes the context as its thread default, so the connection that start() creates on
// it dispatches there. The loop runs until the destructor queues a quit.
FakeWatcher::FakeWatcher() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  info_ = g_dbus_node_info_new_for_xml(watcher_xml, nullptr);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

// stop() must run while the loop still turns: it waits on run_on_thread, which needs the loop. The
// quit is then queued to the loop's own thread, and the join comes before the unrefs.
FakeWatcher::~FakeWatcher() {
  stop();
  g_main_context_invoke(
      context_,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  thread_.join();
  g_dbus_node_info_unref(info_);
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

// Job lives on this stack frame, and the wait on the future keeps it alive until the task has run.
// Called from the test thread, invoke queues the task because the watcher thread owns the context.
void FakeWatcher::run_on_thread(std::function<void()> task) {
  struct Job {
    std::function<void()> task;
    std::promise<void> done;
  } job{std::move(task), {}};
  auto finished = job.done.get_future();
  g_main_context_invoke(
      context_,
      [](gpointer data) {
        auto* j = static_cast<Job*>(data);
        j->task();
        j->done.set_value();
        return G_SOURCE_REMOVE;
      },
      &job);
  finished.wait();
}

// Stopping first means a second start gets a fresh connection, and so a fresh registration, as the
// restart test expects.
bool FakeWatcher::start() {
  stop();
  bool ok = false;
  // On the watcher's own thread: calls to the object are dispatched in the
  // context that registered it.
  run_on_thread([&] {
    bus_ = connect_private(bus_address);
    // Static because GDBus keeps the vtable pointer for as long as the object stays registered.
    static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
    ok = bus_ && g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", info_->interfaces[0],
                                                   &vtable, this, nullptr, nullptr) != 0;
    if (!ok) return;
    ok = request_name(bus_, "org.kde.StatusNotifierWatcher");
  });
  return ok;
}

void FakeWatcher::stop() {
  run_on_thread([this] {
    // Does nothing when never started or already stopped. Closing the connection takes the
    // well-known name and the object off the bus.
    if (!bus_) return;
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
    bus_ = nullptr;
  });
}

// Returns a copy made under the lock, because on_method appends from the watcher thread.
std::vector<std::string> FakeWatcher::registrations() const {
  std::lock_guard lock(m_);
  return registrations_;
}

// Every method, RegisterStatusNotifierHost included, gets an empty reply; only item services are
// recorded. The borrowed `&s` string is copied into the vector before the callback returns.
void FakeWatcher::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                            GVariant* params, GDBusMethodInvocation* call, gpointer self) {
  auto* me = static_cast<FakeWatcher*>(self);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    g_variant_get(params, "(&s)", &service);
    std::lock_guard lock(me->m_);
    me->registrations_.emplace_back(service);
  }
  g_dbus_method_invocation_return_value(call, nullptr);
}

// Methods are dispatched on the default context, so answers come only while the test thread pumps.
// If the connection or the registration fails, owned_ stays false and ok() reports it.
FakePortal::FakePortal(std::uint32_t color_scheme, bool read_one)
    : bus_(connect_private(bus_address)), value_(color_scheme), read_one_(read_one) {
  // Without read_one the interface has no ReadOne, so GDBus rejects that method before on_method
  // sees it.
  const std::string xml = std::string("<node><interface name='org.freedesktop.portal.Settings'>") +
                          (read_one ? "<method name='ReadOne'><arg type='s' direction='in'/>"
                                      "<arg type='s' direction='in'/><arg type='v' direction='out'/></method>"
                                    : "") +
                          "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                          "<arg type='v' direction='out'/></method></interface></node>";
  info_ = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
  static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
  if (!bus_ || g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop", info_->interfaces[0],
                                                 &vtable, this, nullptr, nullptr) == 0) {
    return;
  }
  owned_ = request_name(bus_, "org.freedesktop.portal.Desktop");
}

FakePortal::~FakePortal() {
  if (bus_) {
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
  g_dbus_node_info_unref(info_);
}

// The flush puts the signal on the bus before the call returns; the tray reacts only once the test
// pumps.
void FakePortal::set_color_scheme(std::uint32_t value) {
  value_ = value;
  g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                "SettingChanged",
                                g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                              g_variant_new_uint32(value)),
                                nullptr);
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

void FakePortal::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* params, GDBusMethodInvocation* call, gpointer self) {
  auto* me = static_cast<FakePortal*>(self);
  // Counts every call, including ones that end in NotFound.
  ++me->reads;
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  g_variant_get(params, "(&s&s)", &space, &key);
  if (g_strcmp0(space, "org.freedesktop.appearance") != 0 || g_strcmp0(key, "color-scheme") != 0) {
    g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.portal.Error.NotFound", "no such setting");
    return;
  }
  GVariant* value = g_variant_new_uint32(me->value_);
  // For Read with scheme 1, the reply is (v) holding <<uint32 1>>; ReadOne's reply holds <uint32
  // 1>.
  if (g_strcmp0(method, "Read") == 0) value = g_variant_new_variant(value);
  g_dbus_method_invocation_return_value(call, g_variant_new("(v)", value));
}

HostPeer::HostPeer() : bus_(connect_private(bus_address)) {}
HostPeer::~HostPeer() {
  // The subscription is removed before the connection it belongs to is closed.
  if (signal_id_) g_dbus_connection_signal_unsubscribe(bus_, signal_id_);
  if (bus_) {
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
}

// A synchronous call would block the thread that has to serve the tray's answer. The 5000 ms call
// timeout makes the callback fire within pump_until's 10 s limit even when nothing answers. The
// reply belongs to the caller and is null on failure, with the message in *error when asked for.
GVariant* HostPeer::call(const std::string& dest, const char* path, const char* iface, const char* method,
                         GVariant* params, std::string* error) {
  struct Outcome {
    bool done = false;
    GVariant* reply = nullptr;
    std::string error;
  } outcome;
  g_dbus_connection_call(
      bus_, dest.c_str(), path, iface, method, params, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* e = nullptr;
        out->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &e);
        if (e) out->error = e->message;
        g_clear_error(&e);
        out->done = true;
      },
      &outcome);
  pump_until([&] { return outcome.done; });
  if (error) *error = outcome.error;
  return outcome.reply;
}

// Get replies with (v); this unwraps that one level and returns a caller-owned value, or null when
// the call fails.
GVariant* HostPeer::item_property(const std::string& dest, const char* name) {
  GVariant* reply = call(dest, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

HostPeer::Pixmap HostPeer::item_pixmap(const std::string& dest) {
  Pixmap out;
  g_autoptr(GVariant) pixmaps = item_property(dest, "IconPixmap");
  // Anything other than exactly one a(iiay) entry leaves width and height at 0 and the bytes
  // empty. A 44 x 44 entry gives 7744 bytes.
  if (!pixmaps || g_variant_n_children(pixmaps) != 1) return out;
  g_autoptr(GVariant) first = g_variant_get_child_value(pixmaps, 0);
  g_autoptr(GVariant) bytes = nullptr;
  g_variant_get(first, "(ii@ay)", &out.width, &out.height, &bytes);
  gsize n = 0;
  const auto* argb = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &n, 1));
  out.argb.assign(argb, argb + n);
  return out;
}

void HostPeer::watch_item_signals(const std::string& dest) {
  if (signal_id_) g_dbus_connection_signal_unsubscribe(bus_, signal_id_);
  // One subscription at a time; a new one replaces the last. Names are appended only while the
  // default context is pumped.
  signal_id_ = g_dbus_connection_signal_subscribe(
      bus_, dest.c_str(), "org.kde.StatusNotifierItem", nullptr, "/StatusNotifierItem", nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant*, gpointer self) {
        static_cast<HostPeer*>(self)->item_signals.emplace_back(name);
      },
      this, nullptr);
}

void HostPeer::activate(const std::string& dest, int x, int y) {
  GVariant* r = call(dest, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                     g_variant_new("(ii)", x, y));
  if (r) g_variant_unref(r);
}

void HostPeer::context_menu(const std::string& dest, int x, int y) {
  GVariant* r = call(dest, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu",
                     g_variant_new("(ii)", x, y));
  if (r) g_variant_unref(r);
}

std::vector<std::pair<int, std::string>> HostPeer::menu(const std::string& dest) {
  std::vector<std::pair<int, std::string>> items;
  const gchar* names[] = {"label", nullptr};
  // Depth -1 asks for the whole tree, with the "label" property only.
  GVariant* reply = call(dest, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(ii^as)", 0, -1, names));
  if (!reply) return items;
  guint32 revision = 0;
  gint32 root_id = 0;
  GVariant* root_props = nullptr;
  GVariantIter* children = nullptr;
  // The reply is (u (ia{sv}av)). Only the root's direct children are listed, and their own
  // children are ignored. A missing label becomes "". On failure the list is empty and
  // last_revision is left alone.
  g_variant_get(reply, "(u(i@a{sv}av))", &revision, &root_id, &root_props, &children);
  last_revision = revision;
  GVariant* child = nullptr;
  while (g_variant_iter_next(children, "v", &child)) {
    gint32 id = 0;
    GVariant* props = nullptr;
    GVariant* grandchildren = nullptr;
    g_variant_get(child, "(i@a{sv}@av)", &id, &props, &grandchildren);
    const gchar* label = nullptr;
    if (!g_variant_lookup(props, "label", "&s", &label)) label = "";
    items.emplace_back(id, label);
    g_variant_unref(props);
    g_variant_unref(grandchildren);
    g_variant_unref(child);
  }
  g_variant_iter_free(children);
  g_variant_unref(root_props);
  g_variant_unref(reply);
  return items;
}

std::vector<std::string> HostPeer::menu_labels(const std::string& dest) {
  std::vector<std::string> labels;
  for (auto& [id, label] : menu(dest)) labels.push_back(label);
  return labels;
}

void HostPeer::click(const std::string& dest, int id) {
  GVariant* r = call(dest, "/MenuBar", "com.canonical.dbusmenu", "Event",
                     g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
  if (r) g_variant_unref(r);
}

// The layout is fetched between AboutToShow and the "opened" event only to complete the exchange,
// then thrown away; failures are ignored.
void HostPeer::gnome_single_click(const std::string& dest) {
  GVariant* r = call(dest, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0));
  if (r) g_variant_unref(r);
  (void)menu(dest);
  r = call(dest, "/MenuBar", "com.canonical.dbusmenu", "Event",
           g_variant_new("(isvu)", 0, "opened", g_variant_new_int32(0), 0u));
  if (r) g_variant_unref(r);
}

Result<void> GlibShell::run_on_main_thread(std::function<void()> task) {
  // Copied to the heap because the task outlives this call; the destroy notify deletes it once the
  // idle source goes, whether or not it ran. Always reports success.
  auto* heap = new std::function<void()>(std::move(task));
  // Queued for the test thread, which iterates the default context; invoke
  // would run it on the calling thread between two iterations.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return success();
}

// Only alpha is set, and RGB stays 0, so the ring is black. The ring covers radii 12 to 18 around
// (22, 22): (22, 7) has d2 = 225 and is opaque, while (22, 3) has d2 = 361 and stays transparent.
std::vector<unsigned char> test_tray_image() {
  std::vector<unsigned char> rgba(44 * 44 * 4, 0);
  for (int y = 0; y < 44; ++y) {
    for (int x = 0; x < 44; ++x) {
      const int dx = x - 22;
      const int dy = y - 22;
      const int d2 = dx * dx + dy * dy;
      if (d2 >= 12 * 12 && d2 <= 18 * 18) rgba[static_cast<std::size_t>((y * 44 + x) * 4 + 3)] = 255;
    }
  }
  return rgba;
}

}  // namespace fw::test
