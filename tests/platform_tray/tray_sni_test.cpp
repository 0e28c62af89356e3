// The StatusNotifierItem tray on a private bus and display, seen from a
// fake watcher and a fake host.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <array>
#include <regex>

#include "platform/linux/tray_linux.hpp"
#include "platform/linux/tray_menus.hpp"
#include "platform/linux/tray_xembed.hpp"
#include "runtime/process_hygiene.hpp"
#include "shell/embedded_images.hpp"
#include "sidecar/supervisor.hpp"
#include "sni_harness.hpp"
#include "support/child_servers.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "tray/tray_fakes.hpp"

namespace fw {
namespace {

using test::FakeWatcher;
using test::HostPeer;
using test::pump_until;
using test_support::RecordingPopup;
using Texts = std::vector<std::string>;
using Argb = std::array<int, 4>;

// One pixel of a host's pixmap, alpha first; zeros outside it.
Argb argb_at(const HostPeer::Pixmap& pixmap, int x, int y) {
  const auto i = static_cast<std::size_t>((y * pixmap.width + x) * 4);
  if (x < 0 || y < 0 || x >= pixmap.width || i + 3 >= pixmap.argb.size()) return {0, 0, 0, 0};
  return {pixmap.argb[i], pixmap.argb[i + 1], pixmap.argb[i + 2], pixmap.argb[i + 3]};
}

const Texts start_menu = {"Pause Tracking", "Settings...", "Check for Updates...", "Open Dashboard",
                          "Quit Ferrowatch"};

class SniTray : public ::testing::Test {
 protected:
  SniTray() : pool_(2) {
    prepare_process();
    dir_.write("bin/ferrowatch-sidecar",
               "#!/bin/sh\n"
               "while IFS= read -r line; do printf '%s\\n' \"$line\" >> \"$(dirname \"$0\")/received\"; done\n",
               true);
    SupervisorSettings settings;
    settings.executable_path = dir_.path() / "bin/ferrowatch";
    settings.auto_restart_delay = std::chrono::minutes(10);
    supervisor_ = Supervisor::create(pool_.get_executor(), state_, settings);
    context_.app = shell_;
    context_.executor = pool_.get_executor();
    context_.supervisor = supervisor_;
    context_.popup = popup_;
    context_.open_dashboard_url = [this]() -> Result<void> {
      ++dashboards_;
      return success();
    };
    context_.start_update_check = [this](AppHandle) { ++update_checks_; };
  }
  ~SniTray() override {
    tray_.reset();
    pool_.stop();
    pool_.join();
  }

  void build(bool allow_xembed = true) {
    LinuxTrayOptions options;
    options.icon_rgba = image_;
    options.allow_xembed = allow_xembed;
    // Each click reads the clock, which then moves on by clock_step_ms_.
    options.clock_ms = [this] { return clock_ms_ += clock_step_ms_; };
    options.double_click_ms = 400;
    options.icon_folder = (dir_.path() / "icons").string();
    auto tray = create_linux_tray(context_, options);
    ASSERT_TRUE(tray.ok()) << tray.error();
    tray_ = std::move(tray).value();
    name_ = tray_->status_notifier_bus_name();
  }
  // libdbusmenu exports the menu once its own bus connection arrives, which
  // can come a main-loop turn after the item registered: wait for both.
  bool registered_times(std::size_t n) {
    return pump_until([&] { return watcher_.registrations().size() >= n && tray_->registered_with_watcher(); }) &&
           pump_until([&] { return !host_.menu(name_).empty(); });
  }
  bool xembed_visible() { return tray_->xembed_icon() && tray_->xembed_icon()->visible(); }
  std::string received() const { return dir_.read("bin/received"); }
  void set_paused(bool paused) {
    asio::co_spawn(pool_, [](std::shared_ptr<SharedSidecarState> s, bool p) -> asio::awaitable<void> {
      auto locked = co_await s->lock();
      locked->paused = p;
    }(state_, paused), asio::use_future).get();
  }
  int item_id(const std::string& label) {
    for (auto& [id, text] : host_.menu(name_)) {
      if (text == label) return id;
    }
    return -1;
  }

  std::vector<unsigned char> image_ = test::test_tray_image();
  test_support::TempDir dir_;
  asio::thread_pool pool_;
  std::shared_ptr<SharedSidecarState> state_ = std::make_shared<SharedSidecarState>();
  std::shared_ptr<Supervisor> supervisor_;
  std::shared_ptr<test::GlibShell> shell_ = std::make_shared<test::GlibShell>();
  std::shared_ptr<RecordingPopup> popup_ = std::make_shared<RecordingPopup>();
  TrayContext context_;
  int dashboards_ = 0;
  int update_checks_ = 0;
  FakeWatcher watcher_;
  HostPeer host_;
  std::shared_ptr<LinuxTray> tray_;
  std::string name_;
  std::int64_t clock_ms_ = 0;
  std::int64_t clock_step_ms_ = 1000;  // clicks far apart unless a test says
};

TEST_F(SniTray, RegistersAtStartAndShowsWhatAHostReads) {
  ASSERT_TRUE(watcher_.start());
  build();
  ASSERT_TRUE(registered_times(1));
  EXPECT_EQ(watcher_.registrations(), Texts{name_});
  EXPECT_TRUE(std::regex_match(name_, std::regex("org\\.kde\\.StatusNotifierItem-" +
                                                 std::to_string(::getpid()) + "-[0-9]+")));
  EXPECT_FALSE(xembed_visible());  // one icon only

  g_autoptr(GVariant) is_menu = host_.item_property(name_, "ItemIsMenu");
  ASSERT_NE(is_menu, nullptr);
  EXPECT_FALSE(g_variant_get_boolean(is_menu));
  g_autoptr(GVariant) menu = host_.item_property(name_, "Menu");
  EXPECT_STREQ(g_variant_get_string(menu, nullptr), "/MenuBar");
  g_autoptr(GVariant) tooltip = host_.item_property(name_, "ToolTip");
  g_autofree gchar* tip = g_variant_print(tooltip, FALSE);
  EXPECT_STREQ(tip, "('', [], 'Ferrowatch', '')");
  g_autoptr(GVariant) status = host_.item_property(name_, "Status");
  EXPECT_STREQ(g_variant_get_string(status, nullptr), "Active");

  // A light desktop here (no portal, GTK's default theme). Network byte
  // order: alpha first. The ring's pixel at (22, 7) is black and opaque;
  // the one just outside it (22, 3) belongs to the white halo.
  const HostPeer::Pixmap pixmap = host_.item_pixmap(name_);
  EXPECT_EQ(pixmap.width, 44);
  EXPECT_EQ(pixmap.height, 44);
  ASSERT_EQ(pixmap.argb.size(), 7744u);
  EXPECT_EQ(argb_at(pixmap, 22, 7), (Argb{255, 0, 0, 0}));
  EXPECT_EQ(argb_at(pixmap, 22, 3), (Argb{255, 255, 255, 255}));

  // The symbolic icon by name, from a folder that holds it.
  g_autoptr(GVariant) icon_name = host_.item_property(name_, "IconName");
  EXPECT_STREQ(g_variant_get_string(icon_name, nullptr), "ferrowatch-tray-symbolic");
  g_autoptr(GVariant) theme_path = host_.item_property(name_, "IconThemePath");
  const std::string folder = g_variant_get_string(theme_path, nullptr);
  EXPECT_EQ(folder, (dir_.path() / "icons").string());
  EXPECT_EQ(dir_.read("icons/ferrowatch-tray-symbolic.svg"),
            std::string(TRAY_ICON_SYMBOLIC_SVG.begin(), TRAY_ICON_SYMBOLIC_SVG.end()));

  EXPECT_EQ(host_.menu_labels(name_), start_menu);
}

// Hosts that draw the pixmap as it is get it coloured for the panel the
// desktop's portal names, and a NewIcon when that changes.
TEST_F(SniTray, PixmapFollowsThePortalsColourScheme) {
  ASSERT_TRUE(watcher_.start());
  for (bool read_one : {true, false}) {
    SCOPED_TRACE(read_one ? "portal with ReadOne" : "portal with Read only");
    test::FakePortal portal(1, read_one);  // prefer dark
    ASSERT_TRUE(portal.ok());
    build();
    ASSERT_TRUE(registered_times(1));
    host_.watch_item_signals(name_);
    // The glyph turns white over a black halo once the portal has answered.
    ASSERT_TRUE(pump_until([&] { return argb_at(host_.item_pixmap(name_), 22, 7) == Argb{255, 255, 255, 255}; }));
    EXPECT_EQ(argb_at(host_.item_pixmap(name_), 22, 3), (Argb{255, 0, 0, 0}));

    host_.item_signals.clear();
    portal.set_color_scheme(2);  // prefer light
    ASSERT_TRUE(pump_until([&] { return !host_.item_signals.empty(); }));
    EXPECT_EQ(host_.item_signals, Texts{"NewIcon"});
    EXPECT_EQ(argb_at(host_.item_pixmap(name_), 22, 7), (Argb{255, 0, 0, 0}));
    tray_.reset();
  }
}

TEST_F(SniTray, ShowsTheBuiltInImageByDefault) {
  ASSERT_TRUE(watcher_.start());
  image_.clear();  // no image of the test's own
  build();
  ASSERT_TRUE(registered_times(1));
  const HostPeer::Pixmap pixmap = host_.item_pixmap(name_);
  EXPECT_EQ(pixmap.width, 44);
  EXPECT_EQ(pixmap.height, 44);
  ASSERT_EQ(pixmap.argb.size(), 7744u);
  // Both the black glyph and its white halo are there.
  int black = 0;
  int white = 0;
  for (std::size_t i = 0; i < pixmap.argb.size(); i += 4) {
    if (pixmap.argb[i] == 255 && pixmap.argb[i + 1] == 0) ++black;
    if (pixmap.argb[i] == 255 && pixmap.argb[i + 1] == 255) ++white;
  }
  EXPECT_GT(black, 0);
  EXPECT_GT(white, 0);
}

TEST_F(SniTray, RegistersWhenTheWatcherAppearsLateAndAgainAfterItRestarts) {
  build();
  // No watcher yet: the XEmbed icon stands in.
  EXPECT_TRUE(xembed_visible());
  EXPECT_FALSE(tray_->registered_with_watcher());

  ASSERT_TRUE(watcher_.start());
  ASSERT_TRUE(registered_times(1));
  EXPECT_FALSE(xembed_visible());

  watcher_.stop();
  ASSERT_TRUE(pump_until([&] { return !tray_->registered_with_watcher(); }));
  EXPECT_TRUE(xembed_visible());

  ASSERT_TRUE(watcher_.start());
  ASSERT_TRUE(registered_times(2));
  EXPECT_EQ(watcher_.registrations(), (Texts{name_, name_}));
  EXPECT_FALSE(xembed_visible());
}

TEST_F(SniTray, WithoutAWatcherAndWithoutXEmbedThereIsNoTray) {
  LinuxTrayOptions options;
  options.icon_rgba = image_;
  options.allow_xembed = false;
  options.icon_folder = (dir_.path() / "icons").string();
  auto tray = create_linux_tray(context_, options);
  ASSERT_FALSE(tray.ok());
  EXPECT_EQ(tray.error(), "No StatusNotifierWatcher on the session bus and no X11 display for an XEmbed tray");
  // A wrong image is refused as well.
  ASSERT_TRUE(watcher_.start());
  options.icon_rgba = std::span<const unsigned char>(image_).first(100);
  EXPECT_FALSE(create_linux_tray(context_, options).ok());
}

TEST_F(SniTray, ActivateTogglesThePopupUnderThePointAndKeepsItOnScreen) {
  ASSERT_TRUE(watcher_.start());
  build();
  ASSERT_TRUE(registered_times(1));
  test_support::LogCapture log;

  host_.activate(name_, 700, 30);  // a top panel's icon
  ASSERT_TRUE(pump_until([&] { return popup_->calls.size() == 3; }));
  EXPECT_EQ(popup_->calls, (Texts{"move 520 30", "show", "focus"}));
  host_.activate(name_, 700, 30);
  ASSERT_TRUE(pump_until([&] { return popup_->calls.size() == 4; }));
  EXPECT_EQ(popup_->calls.back(), "hide");

  // Near the bottom-right corner (1280 x 800 screen): moved onto it.
  host_.activate(name_, 1270, 790);
  ASSERT_TRUE(pump_until([&] { return popup_->calls.size() == 7; }));
  EXPECT_EQ(popup_->calls[4], "move 920 280");
  EXPECT_EQ(log.matching("[ferrowatch] TRAY CLICK (left-up)").size(), 3u);

  // (0, 0) and a point outside every monitor: the pointer's position.
  ASSERT_EQ(test::run_program({"xdotool", "mousemove", "400", "100"}), 0);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{5000, -20}}) {
    popup_->calls.clear();
    popup_->shown = false;
    host_.activate(name_, x, y);
    ASSERT_TRUE(pump_until([&] { return popup_->calls.size() == 3; }));
    EXPECT_EQ(popup_->calls[0], "move 220 100");
  }

  // No popup: re-created at the same numbers, as logical points.
  popup_->present = false;
  popup_->calls.clear();
  host_.activate(name_, 700, 30);
  ASSERT_TRUE(pump_until([&] { return popup_->calls.size() == 3; }));
  EXPECT_EQ(popup_->calls, (Texts{"create 520 30", "style", "watch"}));
}

// A double click toggles the popup once, whether the host sends it as one
// Activate (GNOME's AppIndicator host, whose single click opens the menu)
// or as two clicks within the double-click time (xfce4-panel, Plasma).
TEST_F(SniTray, ADoubleClickTogglesThePopupOnceOnEveryHost) {
  ASSERT_TRUE(watcher_.start());
  build();
  ASSERT_TRUE(registered_times(1));
  const Texts shown = {"move 520 30", "show", "focus"};
  struct Row {
    const char* host;
    std::function<void()> single_click;
    std::function<void()> double_click;
    Texts single_calls;  // what a single click does to the popup
  };
  const std::vector<Row> rows = {
      {"GNOME's AppIndicator host", [&] { host_.gnome_single_click(name_); },
       [&] { host_.gnome_double_click(name_, 700, 30); }, {}},
      {"a host that reports every click", [&] { host_.activate(name_, 700, 30); },
       [&] {
         host_.activate(name_, 700, 30);
         clock_step_ms_ = 150;  // the second click of the pair
         host_.activate(name_, 700, 30);
         clock_step_ms_ = 1000;
       },
       shown},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.host);
    popup_->calls.clear();
    popup_->shown = false;
    // The item acts before its reply reaches the host: once a call has
    // returned, its whole effect on the popup is there to see.
    row.single_click();
    EXPECT_EQ(popup_->calls, row.single_calls);
    popup_->calls.clear();
    popup_->shown = false;
    row.double_click();
    EXPECT_EQ(popup_->calls, shown);
    row.double_click();  // and the next one hides it
    EXPECT_EQ(popup_->calls, (Texts{"move 520 30", "show", "focus", "hide"}));
  }
}

TEST_F(SniTray, EachMenuItemReachesItsAction) {
  ASSERT_TRUE(watcher_.start());
  build();
  ASSERT_TRUE(registered_times(1));

  host_.click(name_, item_id("Open Dashboard"));
  ASSERT_TRUE(pump_until([&] { return dashboards_ == 1; }));
  host_.click(name_, item_id("Check for Updates..."));
  ASSERT_TRUE(pump_until([&] { return update_checks_ == 1; }));
  host_.click(name_, item_id("Settings..."));
  ASSERT_TRUE(pump_until([&] { return shell_->settings_opened == 1; }));
  EXPECT_TRUE(shell_->exits().empty());

  // Pause without a daemon: nothing sent, the first item flips all the same.
  host_.click(name_, item_id("Pause Tracking"));
  ASSERT_TRUE(pump_until([&] { return host_.menu_labels(name_).at(0) == "Resume Tracking"; }));
  Texts rest = host_.menu_labels(name_);
  EXPECT_EQ(Texts(rest.begin() + 1, rest.end()), Texts(start_menu.begin() + 1, start_menu.end()));
  const int resume = item_id("Resume Tracking");
  const unsigned revision = host_.last_revision;
  host_.click(name_, resume);  // paused is still false: "pause" again
  ASSERT_TRUE(pump_until([&] { return !host_.menu(name_).empty() && host_.last_revision > revision; }));
  EXPECT_EQ(host_.menu_labels(name_).at(0), "Resume Tracking");

  host_.click(name_, item_id("Quit Ferrowatch"));
  ASSERT_TRUE(pump_until([&] { return !shell_->exits().empty(); }));
  EXPECT_EQ(shell_->exits(), (std::vector<int>{0}));
  EXPECT_EQ(dashboards_, 1);
  EXPECT_EQ(update_checks_, 1);
}

TEST_F(SniTray, PauseAndResumeWithADaemon) {
  ASSERT_TRUE(watcher_.start());
  build();
  ASSERT_TRUE(registered_times(1));
  ASSERT_TRUE(asio::co_spawn(pool_, supervisor_->start_sidecar(nullptr), asio::use_future).get().ok());

  host_.click(name_, item_id("Pause Tracking"));
  ASSERT_TRUE(pump_until([&] { return host_.menu_labels(name_).at(0) == "Resume Tracking"; }));
  set_paused(true);  // as the daemon's next report would
  host_.click(name_, item_id("Resume Tracking"));
  ASSERT_TRUE(pump_until([&] { return host_.menu_labels(name_).at(0) == "Pause Tracking"; }));
  ASSERT_TRUE(pump_until([&] { return received().find("resume") != std::string::npos; }));
  EXPECT_EQ(received(),
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"pause\"}\n"
            "{\"id\":0,\"jsonrpc\":\"2.0\",\"method\":\"resume\"}\n");
}

TEST_F(SniTray, ContextMenuOpensTheSameMenu) {
  ASSERT_TRUE(watcher_.start());
  build();
  ASSERT_TRUE(registered_times(1));
  GtkWidget* menu = tray_->popup_menu()->widget();
  // Counted when shown: a quick release may close it again at once.
  int shown = 0;
  g_signal_connect(menu, "show", G_CALLBACK(+[](GtkWidget*, gpointer n) { ++*static_cast<int*>(n); }), &shown);
  EXPECT_FALSE(gtk_widget_get_visible(menu));
  host_.context_menu(name_, 700, 30);
  ASSERT_TRUE(pump_until([&] { return shown == 1; }));
  Texts labels;
  g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* c = children; c; c = c->next) labels.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(c->data)));
  EXPECT_EQ(labels, start_menu);
  gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
  EXPECT_TRUE(popup_->calls.empty());
}

}  // namespace
}  // namespace fw
