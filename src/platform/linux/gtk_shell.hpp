#pragma once
// The desktop shell on GTK 3 + WebKitGTK: the application's windows and
// their pages, the command bridge, events to the pages, the main-loop
// hand-over and the end of the event loop. Everything GTK happens on the
// main thread; the Shell port's calls may come from any thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shell_command_verdict.hpp"
#include "app/window_specs.hpp"
#include "platform/linux/caret_blink_rule.hpp"
#include "platform/linux/page_scheme.hpp"
#include "platform/linux/script_reply.hpp"
#include "platform/linux/web_window.hpp"
#include "shell/shell.hpp"
#include "tray/popup_window_ops.hpp"

namespace fw::gtk {

// One call of a page, as the bridge received it from a page of the
// application's own origin.
struct PageCall {
  std::string command;  // as called
  nlohmann::json args = nlohmann::json::object();
  std::string window_label;
  std::unique_ptr<ScriptReply> reply;
  // Present when the page holds answers of this call (its message has
  // "held"): the tag of the one it holds, see SentAnswers.
  std::optional<HeldTag> held;
};

struct GtkShellConfig {
  PageLookup pages;
  // An application command (a name without ":"): takes the call and answers
  // it, "Command {} not found" included.
  std::function<void(PageCall)> app_command;
  // Decides a shell or plug-in command ("<area>:<command>") of a page of
  // the application's own origin in the window `label`.
  std::function<ShellCommandVerdict(std::string_view label, std::string_view command,
                                    const nlohmann::json& args)>
      decide_shell_command;
  // The application's icon (PNG), made the default window icon.
  std::span<const unsigned char> icon_png;
  // A plug-in command ("autostart:…", "shell:…", "app:…") that the
  // permission table allowed: takes the call and answers it.
  std::function<void(PageCall)> plugin_command;
  // Told when a window's page has finished loading (test hook).
  std::function<void(std::string_view label, WebKitWebView* view)> page_loaded;
  bool controlled_by_automation = false;
  // How long the application's windows go without a key or button press
  // before the text caret stops blinking (CaretBlinkRule).
  std::chrono::milliseconds caret_blink_quiet_period = CARET_BLINK_QUIET_PERIOD;
  // The software updater's two checks; unset when the build has no updater.
  std::function<void()> check_for_updates_interactive;
  std::function<void()> check_for_updates_background;
};

class GtkShell final : public Shell, public PopupWindowOps, public std::enable_shared_from_this<GtkShell> {
 public:
  // Main thread, after gtk_init and claim_main_context.
  static std::shared_ptr<GtkShell> create(GtkShellConfig config);
  ~GtkShell() override;

  // Shell port (any thread).
  void emit_event(std::string_view event, std::string payload_json) override;
  void exit_app(int status) override;
  Result<void> run_on_main_thread(std::function<void()> task) override;
  bool has_updater() const override;
  void check_for_updates_interactive() override;
  void check_for_updates_background() override;
  Result<void> open_detail() override;
  Result<void> open_settings() override;

  // Runs the event loop until exit_app; returns the exit status.
  int run_event_loop();

  // Main thread only, from here on.
  void set_default_icon_from_png(std::span<const unsigned char> png);
  // Builds the hidden, off-screen popup with its styling and blur handler.
  Result<void> precreate_popup();
  // The popup as the tray's click handler drives it (main thread only). It
  // is styled and gets its blur handler when it is built, so the two style
  // steps have nothing left to do.
  bool exists() override;
  Result<void> create(double x, double y) override;
  void style_popup_window() override {}
  void register_popup_window_events() override {}
  Result<bool> is_visible() override;
  Result<void> hide() override;
  Result<void> move_to(PhysicalPoint point) override;
  Result<void> show() override;
  Result<void> focus() override;

  void create_detail_window_at_startup();
  void open_detail_main_thread();
  void activate_as_regular_app();
  // Shows and focuses the settings window or builds it; the shell's error.
  Result<void> show_or_build_settings();

  WebWindow* find_window(std::string_view label) const;

  // Like emit_event, but only to the pages of the window labelled `target`
  // (any thread).
  void emit_event_to(std::string_view target, std::string_view event, std::string payload_json);

 private:
  explicit GtkShell(GtkShellConfig config);

  Result<WebWindow*> build_window(const WindowSpec& spec);
  // The window labelled "popup", or "window not found".
  Result<WebWindow*> popup_window() const;
  // Hands an event to the main thread for every listening page, or only
  // for those of the window `target`.
  void post_event(std::optional<std::string> target, std::string_view event, std::string payload_json);
  WebWindowHooks hooks_for(const WindowSpec& spec);
  void on_popup_focus(WebWindow& popup, bool focused);
  void on_message(WebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);
  void run_shell_command(WebWindow& window, PageCall call);
  void run_event_command(WebWindow& window, PageCall call);
  void run_window_command(WebWindow& window, PageCall call);
  // To every listening page, or only to those of the window `target`.
  void deliver_event(const std::string& event, const std::string& payload_json,
                     std::optional<std::string_view> target = std::nullopt);

  GtkShellConfig config_;
  WebKitWebContext* context_ = nullptr;
  std::unique_ptr<CaretBlinkRule> caret_blink_rule_;
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
  std::atomic<bool> loop_ended_{false};
  std::atomic<int> exit_status_{0};
};

}  // namespace fw::gtk
