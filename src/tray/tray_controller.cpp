#include "tray/tray_controller.hpp"

#include <string>
#include <system_error>

#include "runtime/runtime.hpp"
#include "shell/shell.hpp"
#include "app/popup_blur.hpp"
#include "tray/toggle_tracking.hpp"
#include "util/log.hpp"
#include "util/time_format.hpp"

namespace fw {
namespace {

constexpr std::string_view open_settings_prefix = "Failed to open settings: ";

}  // namespace

void toggle_popup(PopupWindowOps& popup, PopupPoint at) {
  if (!popup.exists()) {
    log_line("[ferrowatch] toggle_popup: window not found, recreating");
    auto created = popup.create(at.x, at.y);
    if (!created) {
      log_line("Failed to create popup window: " + created.error());
      return;
    }
    popup.style_popup_window();
    popup.register_popup_window_events();
    return;
  }
  auto visible = popup.is_visible();
  const bool shown = visible.ok() && visible.value();
  log_line(std::string("[ferrowatch] toggle_popup: visible=") + (shown ? "true" : "false"));
  if (shown) {
    (void)popup.hide();
    return;
  }
  (void)popup.move_to(to_physical(at));
  (void)popup.show();
  (void)popup.focus();
}

TrayController::TrayController(TrayContext context, WorkAreaLookup work_area_at)
    : context_(std::move(context)), work_area_at_(std::move(work_area_at)) {}

void TrayController::on_tray_icon_event(const TrayIconEvent& event) {
  if (event.kind != TrayIconEventKind::click || event.button != MouseButton::left ||
      event.state != ButtonState::up) {
    return;
  }
  log_line("[ferrowatch] TRAY CLICK (left-up)");
  LAST_TOGGLE_MS.store(now_ms(), std::memory_order_relaxed);
  PopupPoint at = popup_anchor(event.rect);
  // Under an icon near a screen edge the popup would hang off the monitor:
  // keep it inside the work area of the monitor that holds the icon.
  if (work_area_at_) {
    const IconRect& r = event.rect;
    if (auto area = work_area_at_(r.x + r.width * 0.5, r.y + r.height * 0.5)) {
      at = clamp_onto_work_area(at, *area);
    }
  }
  if (context_.popup) toggle_popup(*context_.popup, at);
}

void TrayController::on_tray_menu_event(std::string_view id) {
  if (id == "quit") {
    if (context_.app) context_.app->exit_app(0);
  } else if (id == "pause") {
    spawn_task(context_.executor, toggle_tracking(context_.app, context_.supervisor, menu_host_),
               "toggle_tracking");
  } else if (id == "settings") {
    open_settings_from_menu();
  } else if (id == "dashboard") {
    if (context_.open_dashboard_url) (void)context_.open_dashboard_url();
  } else if (id == "check_updates") {
    if (context_.start_update_check) context_.start_update_check(context_.app);
  }
}

void TrayController::open_settings_from_menu() {
  if (!context_.app) return;
  auto opened = context_.app->open_settings();
  if (opened) return;
  // The shell words the failure for the page command; the menu logs the
  // shell's own text under its own wording.
  std::string_view why = opened.error();
  if (why.starts_with(open_settings_prefix)) why.remove_prefix(open_settings_prefix.size());
  log_line("Failed to create settings window: " + std::string(why));
}

}  // namespace fw
