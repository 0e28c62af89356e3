// The XEmbed icon inside Debian's trayer panel on the private display: no
// StatusNotifierWatcher is on the bus, so the GtkStatusIcon carries the tray.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <asio/thread_pool.hpp>
#include <cmath>

#include "platform/linux/tray_linux.hpp"
#include "platform/linux/tray_menus.hpp"
#include "platform/linux/tray_xembed.hpp"
#include "sidecar/supervisor.hpp"
#include "sni_harness.hpp"
#include "support/child_servers.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "tray/tray_fakes.hpp"

extern char** environ;

namespace fw {
namespace {

using test::pump_until;
using Texts = std::vector<std::string>;

// A program that runs until the test ends.
class Background {
 public:
  // Builds a null-terminated argv whose pointers point into the strings held by argv, sends the
  // child's stdout and stderr to /dev/null, and lets posix_spawnp search PATH for args[0]. On any
  // spawn failure pid_ is forced to -1, so started() reports false and the destructor does
  // nothing.
  explicit Background(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Sends SIGTERM, then blocks in waitpid until the child has exited, so one test's panel is gone
  // and reaped before the next test starts its own.
  ~Background() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Each test gets a fresh LinuxTray wired to a one-thread pool, a GlibShell and a RecordingPopup,
// whose calls list records what the tray asks of the popup. tray_ stays null when creation fails,
// and every test asserts that first.
class XEmbedTray : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so image_, dir_, clock_ms_ and pool_ all exist
  // before the body fills context_ and builds the tray. Because clock_ms_ starts at 0, the first
  // read of the clock gives 1000, the next 2000, and so on.
  XEmbedTray() : pool_(1) {
    context_.app = shell_;
    context_.executor = pool_.get_executor();
    context_.supervisor = Supervisor::create(pool_.get_executor(), std::make_shared<SharedSidecarState>());
    context_.popup = popup_;
    LinuxTrayOptions options;
    options.icon_rgba = image_;
    options.icon_folder = (dir_.path() / "icons").string();
    // Clicks a second apart each: never a double click.
    options.clock_ms = [this] { return clock_ms_ += 1000; };
    auto tray = create_linux_tray(context_, options);
    if (tray) tray_ = std::move(tray).value();
  }
  // The tray is released first, and join then blocks until the pool's single thread has finished
  // its queued work.
  ~XEmbedTray() override {
    tray_.reset();
    pool_.join();
  }
  // Requires both the embedded flag and a known geometry larger than one pixel in each direction.
  // Returns false if pump_until gives up first.
  bool embedded() {
    // The panel first maps the icon 1 x 1, then gives it its size.
    return pump_until([&] {
      auto g = tray_->xembed_icon()->geometry();
      return tray_->xembed_icon()->embedded() && g && g->width > 1 && g->height > 1;
    });
  }
  // Moves to the rectangle's centre, truncated to whole pixels, and clicks there: x 300 with width
  // 24 gives 312. Button "1" is the left button and "3" the right; the result is the tool's exit
  // status, 0 on success.
  int xdotool_at(const IconRect& r, const char* button) {
    const auto cx = std::to_string(static_cast<int>(r.x + r.width / 2));
    const auto cy = std::to_string(static_cast<int>(r.y + r.height / 2));
    return test::run_program({"xdotool", "mousemove", cx, cy, "click", button});
  }

  std::vector<unsigned char> image_ = test::test_tray_image();
  test_support::TempDir dir_;
  std::int64_t clock_ms_ = 0;
  asio::thread_pool pool_;
  std::shared_ptr<test::GlibShell> shell_ = std::make_shared<test::GlibShell>();
  std::shared_ptr<test_support::RecordingPopup> popup_ = std::make_shared<test_support::RecordingPopup>();
  TrayContext context_;
  std::shared_ptr<LinuxTray> tray_;
};

TEST_F(XEmbedTray, LeftClickUsesTheIconsRealGeometry) {
  ASSERT_NE(tray_, nullptr);
  ASSERT_TRUE(tray_->xembed_icon()->visible());
  // A panel at the top-left, 300 pixels in from the edge, 32 pixels high, sized to its icons, with
  // no dock window type.
  Background trayer({"trayer", "--edge", "top", "--align", "left", "--margin", "300", "--widthtype", "request",
                     "--height", "32", "--SetDockType", "false"});
  ASSERT_TRUE(trayer.started());
  ASSERT_TRUE(embedded());
  const IconRect icon = *tray_->xembed_icon()->geometry();
  EXPECT_GT(icon.width, 0);
  // The icon lies inside the 32-pixel panel on the top edge.
  EXPECT_LT(icon.y, 32);

  // Capture starts just before the click, so the log check below counts this click alone.
  test_support::LogCapture log;
  ASSERT_EQ(xdotool_at(icon, "1"), 0);
  ASSERT_TRUE(pump_until([&] { return popup_->calls.size() == 3; }));
  // Under the icon, centred: not the pointer's position.
  const auto x = static_cast<int>(std::lround(icon.x + icon.width / 2 - 180));
  const auto y = static_cast<int>(std::lround(icon.y + icon.height));
  EXPECT_EQ(popup_->calls, (Texts{"move " + std::to_string(x) + " " + std::to_string(y), "show", "focus"}));
  EXPECT_EQ(log.matching("[ferrowatch] TRAY CLICK (left-up)").size(), 1u);

  // The clock has moved on another second, so this second left click is not a double click; it
  // turns the shown popup off with a fourth call.
  ASSERT_EQ(xdotool_at(icon, "1"), 0);
  ASSERT_TRUE(pump_until([&] { return popup_->calls.size() == 4; }));
  EXPECT_EQ(popup_->calls.back(), "hide");
}

TEST_F(XEmbedTray, AnIconAtTheLeftEdgeKeepsThePopupOnScreen) {
  ASSERT_NE(tray_, nullptr);
  Background trayer({"trayer", "--edge", "bottom", "--align", "left", "--widthtype", "request", "--height",
                     "32", "--SetDockType", "false"});
  ASSERT_TRUE(trayer.started());
  ASSERT_TRUE(embedded());
  const IconRect icon = *tray_->xembed_icon()->geometry();
  // Beyond 700 on the 800-pixel-high screen, so the panel sits on the bottom edge.
  ASSERT_GT(icon.y, 700);
  ASSERT_EQ(xdotool_at(icon, "1"), 0);
  // Centring 180 pixels left of an icon near x 0 would go negative, so the expected move clamps x
  // to 0 and puts y above the bottom panel rather than under the icon.
  ASSERT_TRUE(pump_until([&] { return popup_->calls.size() == 3; }));
  // 1280 x 800 screen without a window manager: the work area is the screen.
  EXPECT_EQ(popup_->calls[0], "move 0 280");
}

TEST_F(XEmbedTray, RightClickOpensTheMenu) {
  ASSERT_NE(tray_, nullptr);
  Background trayer({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                     "32", "--SetDockType", "false"});
  ASSERT_TRUE(trayer.started());
  ASSERT_TRUE(embedded());
  // The widget of popup_menu() is the menu that a right click brings up.
  GtkWidget* menu = tray_->popup_menu()->widget();
  // Counted when shown: a quick release may close it again at once.
  int shown = 0;
  // The unary plus turns the capture-free lambda into a plain function pointer for G_CALLBACK; the
  // counter's address is passed as the user data.
  g_signal_connect(menu, "show", G_CALLBACK(+[](GtkWidget*, gpointer n) { ++*static_cast<int*>(n); }), &shown);
  ASSERT_EQ(xdotool_at(*tray_->xembed_icon()->geometry(), "3"), 0);
  ASSERT_TRUE(pump_until([&] { return shown == 1; }));
  // A right click leaves the popup alone.
  EXPECT_TRUE(popup_->calls.empty());
  // Closes the menu before the fixture tears the tray down.
  gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
}

}  // namespace
}  // namespace fw
