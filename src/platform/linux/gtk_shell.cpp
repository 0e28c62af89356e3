/*
 * Owns the application's WebKitGTK windows, keyed by label, and serves as the shell port. Work
 * from other threads reaches the main thread through invoke_on_main with a weak_ptr, so a task
 * that runs after the shell is gone does nothing. build_window attaches hooks that send page
 * messages to on_message. on_message checks the page's address, parses the call, and routes it to
 * run_shell_command or to the application's handler. Events go the other way through post_event
 * and deliver_event, reaching only the windows subscribed to them.
 */
#include "platform/linux/gtk_shell.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <utility>

#include "app/page_origin.hpp"
#include "platform/linux/gobject_util.hpp"
#include "platform/linux/popup_blur_thread.hpp"
#include "util/log.hpp"

namespace fw::gtk {
namespace {

// This body is run in the page with event and payload bound as arguments, and the payload is
// parsed from JSON text there.
constexpr const char* event_delivery_body = "return window.__ferrowatchEvent(event, JSON.parse(payload));";

const char* bool_text(bool b) { return b ? "true" : "false"; }

// Rounds to the nearest whole number, halves away from zero.
int round_to_int(double v) { return static_cast<int>(std::lround(v)); }

// The page's message as JSON: {cmd, args}; none when it has no string `cmd`.
std::optional<PageCall> parse_message(JSCValue* message) {
  // The JSON text is freshly allocated and freed by GCharPtr; it is null when the value cannot be
  // serialized.
  GCharPtr text(jsc_value_to_json(message, 0));
  if (!text) return std::nullopt;
  // Parsing throws no exceptions: malformed text yields a discarded value, which is not an object
  // and so is refused.
  nlohmann::json parsed = nlohmann::json::parse(text.get(), nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) return std::nullopt;
  PageCall call;
  call.command = cmd->get<std::string>();
  if (auto args = parsed.find("args"); args != parsed.end()) call.args = std::move(*args);
  // Any `known` key sets spare_repeats, but held is set only from an unsigned number. For example,
  // known: 3 gives held 3, while known: "x" leaves held as it was.
  if (auto known = parsed.find("known"); known != parsed.end()) {
    call.spare_repeats = true;
    if (known->is_number_unsigned()) call.held = known->get<std::uint64_t>();
  }
  return call;
}

GdkPixbuf* pixbuf_from_png(std::span<const unsigned char> png) {
  GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr));
  // The caller owns the new pixbuf; the result is null when the bytes do not load as an image.
  return gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr);
}

}  // namespace

std::shared_ptr<GtkShell> GtkShell::create(GtkShellConfig config) {
  // Handing out a shared_ptr is what lets later methods call weak_from_this.
  return std::shared_ptr<GtkShell>(new GtkShell(std::move(config)));
}

GtkShell::GtkShell(GtkShellConfig config) : config_(std::move(config)) {
  // The pages keep no storage: nothing of theirs is written to disk.
  context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  if (config_.controlled_by_automation) webkit_web_context_set_automation_allowed(context_, TRUE);
  register_page_scheme(context_, config_.pages);
  install_window_css();
  // The callback captures this; the rule lives in caret_blink_rule_, a member of the shell.
  caret_blink_rule_ = std::make_unique<CaretBlinkRule>(config_.caret_blink_quiet_period, [this] {
    for (const auto& [label, window] : windows_) {
      if (window->view() != nullptr) redraw_caret_steadily(window->view());
    }
  });
}

GtkShell::~GtkShell() {
  // Destroying a widget runs its destroyed hook, which erases from windows_. Moving the map out
  // first keeps those erases away from the map being iterated here, and they then find nothing.
  auto windows = std::move(windows_);
  windows_.clear();
  for (auto& [label, window] : windows) {
    if (GtkWindow* w = window->window()) gtk_widget_destroy(GTK_WIDGET(w));
  }
  // The WebWindow objects are released only after every widget is destroyed, and the context only
  // after them.
  windows.clear();
  g_object_unref(context_);
}

// --- Shell port ---------------------------------------------------------

void GtkShell::emit_event(std::string_view event, std::string payload_json) {
  post_event(std::nullopt, event, std::move(payload_json));
}

void GtkShell::exit_app(int status) {
  exit_status_.store(status);
  if (loop_ended_.load()) {
    // No loop left to end: the process ends here.
    ::_exit(status);
  }
  // Otherwise the status waits for run_event_loop to return it. The level check makes a call made
  // before gtk_main harmless.
  invoke_on_main([] {
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

Result<void> GtkShell::run_on_main_thread(std::function<void()> task) {
  // Once gtk_main has returned, nothing would run a queued task, so the task is refused instead.
  if (loop_ended_.load()) return fail("The event loop is not running");
  invoke_on_main(std::move(task));
  return success();
}

// The updater exists only when the build set a feed address and a public
// key (empty by default).
bool GtkShell::has_updater() const { return static_cast<bool>(config_.check_for_updates_interactive); }
void GtkShell::check_for_updates_interactive() {
  if (config_.check_for_updates_interactive) config_.check_for_updates_interactive();
}
void GtkShell::check_for_updates_background() {
  if (config_.check_for_updates_background) config_.check_for_updates_background();
}

Result<void> GtkShell::open_detail() {
  std::weak_ptr<GtkShell> weak = weak_from_this();
  (void)run_on_main_thread([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (WebWindow* popup = self->find_window(POPUP_LABEL)) popup->hide();
  });
  return run_on_main_thread([weak] {
    if (auto self = weak.lock()) self->open_detail_main_thread();
  });
}

Result<void> GtkShell::open_settings() {
  Result<void> result = success();
  if (on_main_thread()) {
    result = show_or_build_settings();
  } else {
    // Off the main thread the caller blocks on a promise until the main thread has shown or built
    // the window, so the result reports the outcome and not just the queuing.
    auto done = std::make_shared<std::promise<Result<void>>>();
    std::future<Result<void>> answer = done->get_future();
    std::weak_ptr<GtkShell> weak = weak_from_this();
    Result<void> posted = run_on_main_thread([weak, done] {
      auto self = weak.lock();
      // The promise is set on both paths, including when the shell is already gone.
      done->set_value(self ? self->show_or_build_settings() : fail("The shell is gone"));
    });
    // If posting failed, the task never runs, so the future is not waited on.
    result = posted.ok() ? answer.get() : posted;
  }
  if (!result.ok()) return fail("Failed to open settings: " + result.error());
  return success();
}

int GtkShell::run_event_loop() {
  gtk_main();
  // Set after the loop ends, so later run_on_main_thread calls fail and exit_app ends the process
  // directly.
  loop_ended_.store(true);
  return exit_status_.load();
}

// --- Windows --------------------------------------------------------------

WebWindow* GtkShell::find_window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

WebWindowHooks GtkShell::hooks_for(const WindowSpec& spec) {
  WebWindowHooks hooks;
  hooks.message = [this](WebWindow& w, JSCValue* m, WebKitScriptMessageReply* r) {
    on_message(w, m, r);
  };
  hooks.destroyed = [this](WebWindow& w) {
    // The entry is erased only when it still points at this window. A newer window built under the
    // same label has replaced the entry, and the old window's destruction must not remove it.
    auto it = windows_.find(w.label());
    if (it != windows_.end() && it->second.get() == &w) windows_.erase(it);
  };
  // Only the popup gets focus tracking, which drives its blur handling.
  if (spec.label == POPUP_LABEL) {
    hooks.focus_changed = [this](WebWindow& w, bool focused) { on_popup_focus(w, focused); };
  }
  if (config_.page_loaded) {
    hooks.load_finished = [this](WebWindow& w) { config_.page_loaded(w.label(), w.view()); };
  }
  return hooks;
}

Result<WebWindow*> GtkShell::build_window(const WindowSpec& spec) {
  WebViewSettings settings;
  settings.context = context_;
  settings.controlled_by_automation = config_.controlled_by_automation;
  // Views created related to another share its web process.
  if (!windows_.empty()) settings.related_view = windows_.begin()->second->view();
  auto window = std::make_unique<WebWindow>(spec, settings, hooks_for(spec));
  WebWindow* raw = window.get();
  // insert_or_assign replaces any window already under this label. The raw pointer stays valid
  // while the map holds the window.
  windows_.insert_or_assign(std::string(spec.label), std::move(window));
  return raw;
}

void GtkShell::set_default_icon_from_png(std::span<const unsigned char> png) {
  if (GdkPixbuf* icon = pixbuf_from_png(png)) {
    // GTK takes its own reference to the default icon, so ours is dropped at once.
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
}

Result<void> GtkShell::precreate_popup() {
  Result<WebWindow*> popup = build_window(POPUP_PRECREATED_SPEC);
  if (!popup.ok()) return fail(popup.error());
  return success();
}

void GtkShell::on_popup_focus(WebWindow& popup, bool focused) {
  log_line(std::string("[ferrowatch] popup focused=") + bool_text(focused));
  if (focused) {
    mark_popup_focused(popup.window());
  } else {
    start_popup_blur_thread(popup.window());
  }
}

bool GtkShell::exists() { return find_window(POPUP_LABEL) != nullptr; }

Result<void> GtkShell::create(double x, double y) {
  // The coordinates are rounded half away from zero: 10.5 becomes 11 and -10.5 becomes -11.
  Result<WebWindow*> built = build_window(popup_recreated_spec({round_to_int(x), round_to_int(y)}));
  if (!built.ok()) return fail(built.error());
  return success();
}

Result<WebWindow*> GtkShell::popup_window() const {
  WebWindow* popup = find_window(POPUP_LABEL);
  if (popup == nullptr) return fail("window not found");
  return popup;
}

Result<bool> GtkShell::is_visible() {
  Result<WebWindow*> popup = popup_window();
  if (!popup.ok()) return fail(popup.error());
  return popup.value()->visible();
}

Result<void> GtkShell::hide() {
  Result<WebWindow*> popup = popup_window();
  if (!popup.ok()) return fail(popup.error());
  popup.value()->hide();
  return success();
}

Result<void> GtkShell::move_to(PhysicalPoint point) {
  Result<WebWindow*> popup = popup_window();
  if (!popup.ok()) return fail(popup.error());
  // GTK positions windows in logical pixels.
  const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(popup.value()->window())));
  popup.value()->move(point.x / scale, point.y / scale);
  return success();
}

Result<void> GtkShell::show() {
  Result<WebWindow*> popup = popup_window();
  if (!popup.ok()) return fail(popup.error());
  // This maps the window without raising it; focus uses gtk_window_present for that.
  gtk_widget_show(GTK_WIDGET(popup.value()->window()));
  return success();
}

Result<void> GtkShell::focus() {
  Result<WebWindow*> popup = popup_window();
  if (!popup.ok()) return fail(popup.error());
  gtk_window_present(popup.value()->window());
  return success();
}

void GtkShell::create_detail_window_at_startup() {
  Result<WebWindow*> detail = build_window(DETAIL_SPEC);
  if (!detail.ok()) {
    log_line("[ferrowatch] Failed to create main window: " + detail.error());
    return;
  }
  detail.value()->show_and_focus();
  log_line("[ferrowatch] Main window created on startup");
}

void GtkShell::open_detail_main_thread() {
  activate_as_regular_app();
  // An existing detail window is reused and only brought forward; a new one is built only when
  // none is registered.
  if (WebWindow* detail = find_window(DETAIL_LABEL)) {
    detail->show_and_focus();
    return;
  }
  Result<WebWindow*> detail = build_window(DETAIL_SPEC);
  if (!detail.ok()) {
    log_line("[ferrowatch] Failed: " + detail.error());
    return;
  }
  detail.value()->show_and_focus();
  log_line("[ferrowatch] Detail window created");
}

// A "regular" application on this desktop: its windows (all but the popup)
// are in the task bar, carry the application's icon and are brought to the
// front. Windows here never leave the task bar, so the policy always holds.
void GtkShell::activate_as_regular_app() {
  log_line(std::string("[ferrowatch] activate_as_regular_app: isMainThread=") +
           bool_text(on_main_thread()));
  log_line("[ferrowatch] setActivationPolicy(Regular) = true");
  set_default_icon_from_png(config_.icon_png);
  // active feeds only the log line below; it is true when any window is active.
  bool active = false;
  for (const auto& [label, window] : windows_) {
    if (window->window() != nullptr && gtk_window_is_active(window->window())) active = true;
  }
  log_line(std::string("[ferrowatch] after activateIgnoringOtherApps: isActive=") + bool_text(active));
}

Result<void> GtkShell::show_or_build_settings() {
  if (WebWindow* settings = find_window(SETTINGS_LABEL)) {
    settings->show_and_focus();
    return success();
  }
  Result<WebWindow*> built = build_window(SETTINGS_SPEC);
  if (!built.ok()) return fail(built.error());
  return success();
}

// --- Bridge and events ------------------------------------------------------

void GtkShell::on_message(WebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) {
  // The reply wrapper is created first, so each rejection below answers the page's call.
  auto answer = std::make_unique<ScriptReply>(reply, jsc_value_get_context(message));
  // The message API does not say which frame or origin posted: the view's
  // own address must be a page of ours (navigation elsewhere is refused too).
  const char* uri = webkit_web_view_get_uri(window.view());
  if (uri == nullptr || !is_app_origin_uri(uri)) {
    answer->reject("Calls are accepted only from the application's own pages");
    return;
  }
  std::optional<PageCall> call = parse_message(message);
  if (!call) {
    answer->reject("Invalid command message");
    return;
  }
  if (call->spare_repeats) {
    // The key joins the command and its serialized args with a newline. For example, cmd "stats"
    // with args {"n":1} gives "stats", a newline, then {"n":1}. The memo belongs to the window.
    answer->spare_repeats(window.reply_memo(), call->command + '\n' + call->args.dump(), call->held);
  }
  call->window_label = window.label();
  call->reply = std::move(answer);
  // A colon in the command name marks a shell command: "window:hide" goes to run_shell_command,
  // while "stats" goes to the application's handler.
  if (call->command.find(':') != std::string::npos) {
    run_shell_command(window, std::move(*call));
  } else if (config_.app_command) {
    config_.app_command(std::move(*call));
  } else {
    call->reply->reject("Command " + call->command + " not found");
  }
}

void GtkShell::emit_event_to(std::string_view target, std::string_view event, std::string payload_json) {
  post_event(std::string(target), event, std::move(payload_json));
}

void GtkShell::post_event(std::optional<std::string> target, std::string_view event, std::string payload_json) {
  std::weak_ptr<GtkShell> weak = weak_from_this();
  // The target, name and payload are owned by the task, since the caller's string views may not
  // outlive the queued call.
  invoke_on_main([weak, to = std::move(target), name = std::string(event), payload = std::move(payload_json)] {
    if (auto self = weak.lock()) self->deliver_event(name, payload, to);
  });
}

void GtkShell::deliver_event(const std::string& event, const std::string& payload_json,
                             std::optional<std::string_view> target) {
  for (const auto& [label, window] : windows_) {
    // With no target every window is considered; with a target, only the window of that label.
    if (target && label != *target) continue;
    if (window->view() == nullptr || !window->subscriptions().contains(event)) continue;
    // The payload travels as an argument (JSON text, since WebKit's argument
    // conversion knows no booleans, nulls or arrays), never inside the script.
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
    // The call takes no reference of ours (transfer none): the arguments are
    // ours to release. WebKitGTK 2.54 no longer sinks a floating one, so
    // handing it the builder's result leaked it with every event.
    GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&args));
    webkit_web_view_call_async_javascript_function(window->view(), event_delivery_body, -1, arguments,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
    // This releases the reference taken by g_variant_ref_sink above, after the call has returned.
    g_variant_unref(arguments);
  }
}

}  // namespace fw::gtk
